/*
 * Checks the SQLite-backed registry store, mainly through its own calls. Where a test needs a
 * state the store would not write, or wants to see what is on disk, it opens the same file with
 * plain sqlite3. The store tests work on files in temporary folders, while the hive tests go
 * through HiveFile and Hive, whose locations come from environment variables. The braces around
 * some stores matter: they close the store before the file is reopened, edited or measured, so the
 * next step works on what was left on disk.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/registry/RegistryStore.h"
#include "platform/registry/tests/FreshHives.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform;

namespace {

class RegistryStoreTest : public fenwix::test::FreshHives {};
class RegistryHivesTest : public fenwix::test::FreshHives {};

std::filesystem::path NewDbFile() { return fenwix::test::MakeTempDir("reg") / "test.db"; }

struct RoundTripCase {
  const char* label;
  RegValue value;
};

TEST_F(RegistryStoreTest, EveryTypeReadsBackAfterReopening) {
  // Each label is also the value's name, so it must be unique in the list without regard to case.
  // Some cases are near twins: an empty multi-string is zero bytes and one holding a single empty
  // text is one NUL, and a store that merged them would fail here.
  const RoundTripCase cases[] = {
      {"text with surrogate pair and accents", RegValue::String(QString::fromUtf8("Brûlé \xF0\x9F\x92\xBF disc"))},
      {"empty text", RegValue::String(QString())},
      {"expand text", RegValue::ExpandString(QStringLiteral("%HOME%/x"))},
      {"multi with empty middle", RegValue::MultiString({QStringLiteral("a"), QString(), QStringLiteral("ü")})},
      {"empty multi", RegValue::MultiString({})},
      {"multi of one empty text", RegValue::MultiString({QString()})},
      {"dword max", RegValue::Dword(0xFFFFFFFFu)},
      {"qword max", RegValue::Qword(0xFFFFFFFFFFFFFFFFull)},
      {"qword above 32 bits", RegValue::Qword(0x123456789ull)},
      {"binary with NULs", RegValue::Binary(QByteArray("\0\x01\xff\0", 4))},
      {"empty binary", RegValue::Binary(QByteArray())},
  };
  const auto file = NewDbFile();
  {
    RegistryStore store(file);
    // Written under "\K" but read as "k" and "K" below, so the key's spelling is tested along the
    // way.
    for (const auto& c : cases) ASSERT_TRUE(store.SetValue("\\K", c.label, c.value)) << c.label;
  }
  RegistryStore store(file);
  const auto all = store.GetValues("k");
  EXPECT_EQ(all.size(), std::size(cases));
  for (const auto& c : cases) {
    auto value = store.GetValue("K", c.label);
    ASSERT_TRUE(value) << c.label;
    EXPECT_EQ(*value, c.value) << c.label;
    // GetValues keys its result by the case-folded name, so the label must be folded before the
    // lookup.
    EXPECT_EQ(all.value(QString::fromUtf8(c.label).toCaseFolded()).value, c.value) << c.label;
  }
}

TEST_F(RegistryStoreTest, AKeyReadAtOnceKeepsADamagedValueApart) {
  const auto file = NewDbFile();
  {
    RegistryStore store(file);
    ASSERT_TRUE(store.SetValues("\\Software\\Qel", {{"Good", RegValue::Dword(7)}, {"Broken", RegValue::Dword(8)}}));
    // A value one level down, there to prove that reading a key does not reach into its sub-keys.
    ASSERT_TRUE(store.SetValue("\\Software\\Qel\\Sub", "Elsewhere", RegValue::Dword(9)));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The fold column holds the name in its folded form, hence "broken" for the value written as
  // "Broken".
  ASSERT_EQ(sqlite3_exec(db, "UPDATE reg_values SET type=77 WHERE fold='broken'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  RegistryStore store(file);
  const auto all = store.GetValues("software\\QEL");
  ASSERT_EQ(all.size(), 2u) << "the sub-key's value is not the key's";
  EXPECT_EQ(all.value("good").value, RegValue::Dword(7));
  // In a whole-key read the damaged entry stays in the result with no value and an error text, so
  // Good is still usable. Reading it alone raises instead, as checked below.
  EXPECT_FALSE(all.value("broken").value);
  EXPECT_NE(all.value("broken").error.find("unknown type 77"), std::string::npos) << all.value("broken").error;
  EXPECT_THROW(store.GetValue("Software\\Qel", "Broken"), ERegistryException);
  EXPECT_TRUE(store.GetValues("\\Nowhere").isEmpty());
}

TEST_F(RegistryStoreTest, NamesCompareWithoutCaseAndKeepTheFirstSpelling) {
  RegistryStore store(NewDbFile());
  // The Ä makes this more than an ASCII test: SQLite's built-in NOCASE folds only A to Z, so it
  // would treat Ärger and ärger as two keys.
  ASSERT_TRUE(store.SetValue("\\Software\\Qel\\Ärger", "ValueName", RegValue::Dword(1)));
  ASSERT_TRUE(store.SetValue("SOFTWARE\\qel\\ärger", "VALUENAME", RegValue::Dword(2)));

  auto value = store.GetValue("software\\QEL\\ÄRGER", "valuename");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->AsDword(), 2u);
  // The second write replaced the data, 1 by 2, but neither added a name nor changed the spelling
  // of the first.
  EXPECT_EQ(store.ValueNames("\\Software\\Qel\\Ärger"), QStringList{"ValueName"});
  EXPECT_EQ(store.SubKeyNames("\\Software"), QStringList{"Qel"});
  EXPECT_EQ(store.SubKeyNames("Software\\Qel"), QStringList{"Ärger"});
}

TEST_F(RegistryStoreTest, KeyPathsIgnoreLeadingTrailingAndDoubledBackslashes) {
  RegistryStore store(NewDbFile());
  ASSERT_TRUE(store.SetValue("\\a\\\\b\\", "v", RegValue::Dword(7)));
  EXPECT_TRUE(store.KeyExists("a\\b"));
  EXPECT_TRUE(store.KeyExists("\\a"));
  EXPECT_FALSE(store.KeyExists("a\\b\\c"));
  EXPECT_TRUE(store.GetValue("\\a\\b", "v"));
  EXPECT_TRUE(store.KeyExists(""));  // the root
}

TEST_F(RegistryStoreTest, ValueNamesAreDataNeverPathsOrSql) {
  RegistryStore store(NewDbFile());
  // Each name would break a store that built paths, SQL or format strings from it. The empty name
  // is an ordinary name too, and the last one begins with a NUL, so it has to be handled by
  // length.
  const QStringList names = {"..\\..\\x", "a\\b", "x'); DROP TABLE reg_values; --",
                             "%s%n",      "",     QString(QChar(0)) + "nul"};
  for (const QString& name : names) ASSERT_TRUE(store.SetValue("\\K", name, RegValue::String(name)));

  EXPECT_EQ(store.SubKeyNames("\\K"), QStringList());  // "a\b" made no key "a"
  EXPECT_FALSE(store.KeyExists("\\K\\a"));
  // Cut at its NUL, the last name would equal the empty one, and five names would be left of six.
  EXPECT_EQ(store.ValueNames("\\K").size(), names.size());
  for (const QString& name : names) {
    auto value = store.GetValue("\\K", name);
    ASSERT_TRUE(value) << name.toStdString();
    EXPECT_EQ(value->Text(), name);
  }
}

TEST_F(RegistryStoreTest, NamesThatAreNotValidUnicodeAreRefused) {
  RegistryStore store(NewDbFile());
  // Two different lone surrogates: as UTF-8 both would become the same U+FFFD.
  const QString high = QString(QChar(0xD800)) + "x";
  const QString low = QString(QChar(0xDC00)) + "x";
  // If lone surrogates were replaced instead of refused, the second write would silently overwrite
  // the first under the same stored name.
  EXPECT_THROW(store.SetValue("\\K", high, RegValue::String("first")), ERegistryException);
  EXPECT_THROW(store.SetValue("\\K", low, RegValue::String("second")), ERegistryException);
  // Lookups refuse the name as well; answering "not found" would hide that such a name can never
  // be stored.
  EXPECT_THROW(store.GetValue("\\K", low), ERegistryException);
  EXPECT_THROW(store.SetValueIfAbsent("\\K", high, RegValue::Dword(1)), ERegistryException);
  EXPECT_THROW(store.DeleteValue("\\K", high), ERegistryException);
  EXPECT_THROW(store.CreateKey("\\K\\" + high), ERegistryException);
  EXPECT_THROW(store.KeyExists("\\K\\" + low), ERegistryException);
  // Not even the key may remain, although its own name is valid and only the value names and
  // sub-keys were refused.
  EXPECT_FALSE(store.KeyExists("\\K"));  // nothing was written
  // Looks at the message only. Should nothing be thrown here, the block passes quietly; that the
  // call throws is established by the first check above.
  try {
    store.SetValue("\\K", high, RegValue::String("first"));
  } catch (const ERegistryException& e) {
    EXPECT_NE(std::string(e.what()).find("not valid Unicode"), std::string::npos) << e.what();
  }
  const QString pair = QString::fromUtf8("disc \xF0\x9F\x92\xBF");  // a whole pair is fine
  EXPECT_TRUE(store.SetValue("\\K", pair, RegValue::Dword(2)));
  EXPECT_EQ(store.ValueNames("\\K"), QStringList{pair});
}

TEST_F(RegistryStoreTest, DeleteKeyTakesTheWholeSubtreeAndNothingElse) {
  RegistryStore store(NewDbFile());
  store.SetValue("\\S\\Qel", "v", RegValue::Dword(1));
  store.SetValue("\\S\\Qel\\A\\B\\C", "deep", RegValue::Dword(2));
  // Shares its first letters with Qel, so a delete that matched on the bare prefix "\S\Qel" would
  // take it along.
  store.SetValue("\\S\\QelX", "sibling", RegValue::Dword(3));
  store.SetValue("\\S", "parent", RegValue::Dword(4));

  EXPECT_TRUE(store.DeleteKey("s\\QEL"));
  EXPECT_FALSE(store.KeyExists("\\S\\Qel"));
  EXPECT_FALSE(store.KeyExists("\\S\\Qel\\A\\B\\C"));
  // A value in a key that no longer exists is simply absent; the lookup does not raise.
  EXPECT_FALSE(store.GetValue("\\S\\Qel\\A\\B\\C", "deep"));
  EXPECT_TRUE(store.GetValue("\\S\\QelX", "sibling"));
  EXPECT_TRUE(store.GetValue("\\S", "parent"));
  EXPECT_FALSE(store.DeleteKey("\\S\\Qel"));  // already gone

  // A key made again after deletion starts empty.
  store.CreateKey("\\S\\Qel\\A");
  // B was below A before the deletion, so finding it here would mean that old rows had survived
  // and been attached to the new key.
  EXPECT_EQ(store.SubKeyNames("\\S\\Qel\\A"), QStringList());
  EXPECT_FALSE(store.DeleteKey("\\"));  // the root stays
  EXPECT_TRUE(store.GetValue("\\S", "parent"));
}

TEST_F(RegistryStoreTest, SetValueIfAbsentWritesOnlyOnce) {
  RegistryStore store(NewDbFile());
  EXPECT_TRUE(store.SetValueIfAbsent("\\D", "E", RegValue::String("first")));
  // The same key and name in another case count as present, so the answer is false and "first"
  // stays.
  EXPECT_FALSE(store.SetValueIfAbsent("\\d", "e", RegValue::String("second")));
  EXPECT_EQ(store.GetValue("\\D", "E")->Text(), "first");
}

TEST_F(RegistryStoreTest, SetValuesWritesAllOrNone) {
  RegistryStore store(NewDbFile());
  store.SetValue("\\K", "Kept", RegValue::Dword(1));
  // One call both replaces an existing value and adds a new one.
  EXPECT_TRUE(store.SetValues("\\K", {{"Kept", RegValue::Dword(2)}, {"New", RegValue::String("n")}}));
  EXPECT_EQ(store.GetValue("\\K", "Kept")->AsDword(), 2u);
  EXPECT_EQ(store.GetValue("\\K", "New")->Text(), "n");
  // One value that cannot be stored, and none of the set is written.
  EXPECT_FALSE(store.SetValues("\\K", {{"Kept", RegValue::Dword(3)}, {"Empty", RegValue()}}));
  EXPECT_EQ(store.GetValue("\\K", "Kept")->AsDword(), 2u);
  EXPECT_FALSE(store.GetValue("\\K", "Empty"));
  // An invalid name raises where an unstorable value answers false, but the rule is the same: the
  // valid entry A must not be written.
  EXPECT_THROW(store.SetValues("\\K", {{"A", RegValue::Dword(1)}, {QString(QChar(0xD800)), RegValue::Dword(1)}}),
               ERegistryException);
  EXPECT_FALSE(store.GetValue("\\K", "A"));
}

TEST_F(RegistryStoreTest, DeleteValueAnswersWhetherItWasThere) {
  RegistryStore store(NewDbFile());
  store.SetValue("\\K", "Name", RegValue::Dword(1));
  EXPECT_TRUE(store.DeleteValue("\\k", "NAME"));
  EXPECT_FALSE(store.DeleteValue("\\K", "Name"));
  // A missing key gives the same answer as a missing value, so callers need no check beforehand.
  EXPECT_FALSE(store.DeleteValue("\\Missing", "Name"));
  EXPECT_TRUE(store.KeyExists("\\K"));  // the key stays
}

TEST_F(RegistryStoreTest, DatabaseIsInWalModeAndTextsAreUtf8) {
  const auto file = NewDbFile();
  {
    RegistryStore store(file);
    store.SetValue("\\K", "n", RegValue::String(QString::fromUtf8("é")));
  }
  sqlite3* db = nullptr;
  // WAL mode is recorded in the database file, so a separate connection reports what the store
  // chose, even one that only reads.
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  // Needs no WHERE, as the file holds a single value.
  sqlite3_prepare_v2(db, "SELECT data FROM reg_values", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // é is C3 A9 in UTF-8; stored as little-endian UTF-16 it would be E9 00.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "\xC3\xA9");
  // Statements must be finalized before the close, since sqlite3_close refuses while one is still
  // open.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Every program's first open reads the write-ahead log back: many commits leave it
// short, whatever they write.
TEST_F(RegistryStoreTest, TheWriteAheadLogStaysShort) {
  const auto file = NewDbFile();
  {
    RegistryStore store(file);
    // Each round stores a different number under the same name, so the data stays tiny and only
    // the log could grow.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(store.SetValue("\\K", "n", RegValue::Dword(uint32_t(i))));
  }
  const auto wal = std::filesystem::path(file.string() + "-wal");
  // The log is expected to be there after the store has closed, although SQLite by default removes
  // it with the last connection.
  ASSERT_TRUE(std::filesystem::exists(wal));
  // A log frame is a 4096-byte page plus a 24-byte header, so the limit is 200 * 4120 = 824000
  // bytes. With at least one frame for each of the 600 commits, a log never reused would exceed
  // 2.4 million.
  EXPECT_LT(std::filesystem::file_size(wal), 200u * (4096 + 24)) << "bytes: more than 200 pages";
}

TEST_F(RegistryStoreTest, UnusableFilesRaise) {
  const auto dir = fenwix::test::MakeTempDir("bad");
  fenwix::test::WriteFile(dir / "not-a-db", std::string(4096, 'x'));
  // SQLite opens such a file without complaint and notices only on the first read, so the
  // constructor has to read before it returns.
  EXPECT_THROW(RegistryStore{dir / "not-a-db"}, ERegistryException);

  // A registry of a newer layout is left alone rather than written into.
  const auto newer = dir / "newer.db";
  { RegistryStore store(newer); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
  // The store made this file itself, so the version number is the only thing that can cause the
  // refusal below.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THROW(RegistryStore{newer}, ERegistryException);
}

TEST_F(RegistryHivesTest, FilesFollowTheEnvironment) {
  const auto home = fenwix::test::MakeTempDir("home");
  const auto machine = fenwix::test::MakeTempDir("machine");
  setenv("FENWIX_HOME", home.c_str(), 1);
  setenv("FENWIX_MACHINE", machine.c_str(), 1);

  EXPECT_EQ(HiveFile(HKEY_CURRENT_USER), home / "registry" / "HKCU.db");
  EXPECT_EQ(HiveFile(HKEY_LOCAL_MACHINE), machine / "registry" / "HKLM.db");
  ASSERT_TRUE(Hive(HKEY_CURRENT_USER)->SetValue("\\K", "who", RegValue::String("user")));
  ASSERT_TRUE(Hive(HKEY_LOCAL_MACHINE)->SetValue("\\K", "who", RegValue::String("machine")));
  // Both hives hold the same key and name, so one shared file would show the later "machine" here.
  EXPECT_EQ(Hive(HKEY_CURRENT_USER)->GetValue("\\K", "who")->Text(), "user");
  EXPECT_EQ(Hive(HKEY_LOCAL_MACHINE)->GetValue("\\K", "who")->Text(), "machine");
  EXPECT_TRUE(std::filesystem::exists(home / "registry" / "HKCU.db"));

  struct stat info {};
  ASSERT_EQ(stat((home / "registry").c_str(), &info), 0);
  // The folder the hive was created in must be open to its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Moving FENWIX_HOME moves the hive.
  const auto other = fenwix::test::MakeTempDir("home2");
  setenv("FENWIX_HOME", other.c_str(), 1);
  // The location must be looked up again at each call; a hive kept from the first use would still
  // answer "user".
  EXPECT_FALSE(Hive(HKEY_CURRENT_USER)->GetValue("\\K", "who"));
}

TEST_F(RegistryHivesTest, DefaultsAreTheXdgFolders) {
  // The fixture sets this variable for every test, so it has to go before the default can show.
  unsetenv("FENWIX_HOME");
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(HiveFile(HKEY_CURRENT_USER), std::filesystem::path(config) / "fenwix" / "registry" / "HKCU.db");
}

TEST_F(RegistryHivesTest, MachineFolderFallsBackToTheUserWhenNotWritable) {
  const auto dir = fenwix::test::MakeTempDir("m");
  // The call also makes the folder and the registry folder in it, so its answer rests on a real
  // attempt.
  EXPECT_EQ(UsableMachineFolder(dir / "shared"), dir / "shared");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "shared" / "registry"));

  fenwix::test::WriteFile(dir / "file", "x");  // a folder below a file cannot be made
  const std::string data = std::getenv("XDG_DATA_HOME");
  // A file in the path stops everyone, even root, whom permission bits would not, so the fallback
  // shows whoever runs the test.
  EXPECT_EQ(UsableMachineFolder(dir / "file" / "shared"), std::filesystem::path(data) / "fenwix" / "machine");
}

}  // namespace
