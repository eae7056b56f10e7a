/*
 * Checks how the settings object keeps its values in the user's registry hive. Constructing one
 * loads the key and writes back whatever is missing or not in its canonical form, so many tests
 * plant raw values first, then construct and look at both sides: the getter and the stored value.
 * Damaged or unreadable values must cost no more than themselves and leave a warning in the log.
 * Some tests go below the registry layer to the SQLite file, to count commits or to plant a type
 * the store does not know. The tests share one key, so each relies on the state the hive has when
 * it starts.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QVariant>
#include <cstdlib>

#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/VersionInfo.h"
#include "platform/base/QelError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

namespace {

using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::Registry;
using fenwix::platform::RegValue;

const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

RegValue Text(const char* text) { return RegValue::String(QString::fromUtf8(text)); }
// The cast keeps the bit pattern of negative numbers: -31 is stored as 4294967265 and reads back
// as -31 when taken as signed.
RegValue Dword(int32_t value) { return RegValue::Dword(static_cast<uint32_t>(value)); }
RegValue Binary(std::initializer_list<uint8_t> bytes) {
  QByteArray data;
  for (uint8_t b : bytes) data.append(static_cast<char>(b));
  return RegValue::Binary(data);
}
const RegValue kTwelveAndAHalf = Binary({0, 0, 0, 0, 0, 0, 0, 0xC8, 0x02, 0x40});

// Writes past the settings class, so a test can plant types and texts that the class itself would
// not write.
void Store(const QString& name, const RegValue& value) {
  Registry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteValue(name, value);
}

// A missing key or value gives a default RegValue, so a comparison fails in the test instead of
// raising. A value of unknown type still raises.
RegValue Stored(const QString& name) {
  Registry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(kKey)) return {};
  return reg.ReadValue(name).value_or(RegValue());
}

TEST(QelSettings, ReloadGivesBackEveryKindOfValue) {
  {
    TFenwixSettings settings(kKey);
    settings.SetGen_Eject(false);
    settings.SetAud_SoundLevel(-31);
    settings.SetWd_DefaultAudioWriter('E');
    settings.SetWd_TargetCdFloatingSpeed(12.5f);
    // Unlike 12.5, 2.4 has no exact binary form, so the exact comparison after reloading shows
    // that the stored form keeps full float precision.
    settings.SetWd_TargetDvdFloatingSpeed(2.4f);
    // 2 to the power 40 does not fit a 32-bit registry number. Such sizes are stored as decimal
    // text, here "1099511627776".
    settings.SetWe_SmallBelowSize(int64_t{1} << 40);
    settings.SetMs_MsBehaviour(MSP_WRITEANDCLOSE);
    settings.SetMs_DuplicateFileBehaviour(DFB_IGNORE);
    settings.SetLab_FixedName(QStringLiteral("SAUVEGARDE_ÉTÉ"));
    ASSERT_TRUE(settings.Save());
  }
  EXPECT_EQ(Stored("Gen_Eject"), Text("FALSE"));
  EXPECT_EQ(Stored("Aud_SoundLevel"), Dword(-31));
  EXPECT_EQ(Stored("Wd_DefaultAudioWriter"), Dword('E'));
  EXPECT_EQ(Stored("Wd_TargetCdFloatingSpeed"), kTwelveAndAHalf);
  EXPECT_EQ(Stored("We_SmallBelowSize"), Text("1099511627776"));
  EXPECT_EQ(Stored("Ms_MsBehaviour"), Text("MSP_WRITEANDCLOSE"));
  EXPECT_EQ(Stored("Ms_DuplicateFileBehaviour"), Text("DFB_IGNORE"));

  // A second object has nothing in memory from the first, so its values can come only from the
  // registry.
  TFenwixSettings again(kKey);
  EXPECT_FALSE(again.Gen_Eject());
  EXPECT_EQ(again.Aud_SoundLevel(), -31);
  EXPECT_EQ(again.Wd_DefaultAudioWriter(), 'E');
  EXPECT_EQ(again.Wd_TargetCdFloatingSpeed(), 12.5f);
  EXPECT_EQ(again.Wd_TargetDvdFloatingSpeed(), 2.4f);
  EXPECT_EQ(again.We_SmallBelowSize(), int64_t{1} << 40);
  EXPECT_EQ(again.Ms_MsBehaviour(), MSP_WRITEANDCLOSE);
  EXPECT_EQ(again.Ms_DuplicateFileBehaviour(), DFB_IGNORE);
  EXPECT_EQ(again.Lab_FixedName(), QStringLiteral("SAUVEGARDE_ÉTÉ"));
}

TEST(QelSettings, AMissingValueKeepsTheCurrentOneAndIsWrittenAgain) {
  TFenwixSettings settings(kKey);
  settings.SetGen_PollPeriodDays(3);
  Store("Disp_Opacity", Dword(80));
  {
    Registry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // Deleting succeeds only when the value is there, so this also shows that it had been stored
    // before the load.
    ASSERT_TRUE(reg.DeleteValue(QStringLiteral("Gen_PollPeriodDays")));
  }
  ASSERT_TRUE(settings.LoadFromRegistry());
  // The 3 was set in memory. The load finds nothing to replace it with, keeps it and stores it
  // again.
  EXPECT_EQ(settings.Gen_PollPeriodDays(), 3);
  EXPECT_EQ(settings.Disp_Opacity(), 80);
  EXPECT_EQ(Stored("Gen_PollPeriodDays"), Dword(3));
}

// How many commits other connections have made to the user hive, as a connection of
// its own sees them.
class THiveCommits {
 public:
  // A connection of its own is needed because SQLite's data_version reports changes made by other
  // connections, not by the one asking.
  THiveCommits() { sqlite3_open(fenwix::platform::HiveFile(HKEY_CURRENT_USER).c_str(), &db_); }
  ~THiveCommits() { sqlite3_close(db_); }
  // The number has meaning only against earlier numbers from the same connection, so a test must
  // keep one object for the whole comparison. The result is -1 when the query gives no row.
  int64_t Version() const {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr);
    const int64_t version = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    // The statement must be finalised before the destructor runs, since sqlite3_close refuses to
    // close a connection with open statements.
    sqlite3_finalize(st);
    return version;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(QelSettings, OnlyValuesWhoseStoredFormChangesAreWritten) {
  { TFenwixSettings first(kKey); }
  // Opened after the first object has filled the key, so those initial writes are not counted.
  const THiveCommits commits;
  const int64_t before = commits.Version();
  {
    TFenwixSettings again(kKey);
    EXPECT_EQ(commits.Version(), before) << "every value was in place: nothing to write";
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(commits.Version(), before) << "a save of the same values changes nothing";
  }
  // The text "80" loads as the same number, but the canonical form is a Dword, so this time a
  // write is expected.
  Store("Disp_Opacity", Text("80"));
  // Taken again after Store, whose own commit would otherwise make the last comparison pass by
  // itself.
  const int64_t stored = commits.Version();
  TFenwixSettings tolerant(kKey);
  EXPECT_EQ(tolerant.Disp_Opacity(), 80);
  EXPECT_NE(commits.Version(), stored);
  EXPECT_EQ(Stored("Disp_Opacity"), Dword(80));
}

// Booleans accept yes/no, single letters, true/false in any case, and numbers where nonzero means
// true, so "-7" becomes TRUE. Enumerations accept the name in any case or the ordinal, so "2"
// becomes DDB_IGNORE. Numbers may come as text, with blanks around them.
TEST(QelSettings, TolerantReadsAreWrittenBackCanonically) {
  const struct {
    const char* name;
    RegValue stored;
    QVariant loaded;
    RegValue canonical;
  } cases[] = {
      {"Gen_Eject", Text("yes"), true, Text("TRUE")},
      {"Gen_VerifyMedia", Text("Y"), true, Text("TRUE")},
      {"Gen_CheckUpdate", Text("no"), false, Text("FALSE")},
      {"Fs_IncludeIso", Text("n"), false, Text("FALSE")},
      {"Fs_IncludeUdf", Text("1"), true, Text("TRUE")},
      {"Fs_IncludeHidden", Text("0"), false, Text("FALSE")},
      {"Fs_IncludeCGMS", Text("-7"), true, Text("TRUE")},
      {"Wd_HdBurn", Text("false"), false, Text("FALSE")},
      {"Wd_WriteAsDvdRom", Text("True"), true, Text("TRUE")},
      {"Wd_Sao", Dword(0), false, Text("FALSE")},
      {"Ms_MsBehaviour", Text("msp_requireblank"), QStringLiteral("MSP_REQUIREBLANK"), Text("MSP_REQUIREBLANK")},
      {"Ms_DuplicateDirBehaviour", Text("2"), QStringLiteral("DDB_IGNORE"), Text("DDB_IGNORE")},
      {"Ms_DuplicateFileBehaviour", Dword(0), QStringLiteral("DFB_REPLACEIFNEWER"), Text("DFB_REPLACEIFNEWER")},
      {"Gen_PollPeriodDays", Text("12"), 12, Dword(12)},
      {"We_SmallBelowSize", Text(" 64 "), qint64(64), Text("64")},
      {"Lab_FixedName", RegValue::ExpandString("NAME"), QStringLiteral("NAME"), Text("NAME")},
  };
  // All values are planted before the single construction below, which both loads them and writes
  // the canonical forms.
  for (const auto& c : cases) Store(c.name, c.stored);
  TFenwixSettings settings(kKey);
  for (const auto& c : cases) {
    // Properties carry the same names as the stored values, so one name serves both checks.
    // Comparing as text lets one table hold booleans, numbers and enumeration names.
    const QVariant value = settings.property(c.name);
    EXPECT_EQ(value.toString(), c.loaded.toString()) << c.name;
    EXPECT_EQ(Stored(c.name), c.canonical) << c.name;
  }
}

// The good values loaded first make keeping the current value distinguishable from falling back to
// the default: the small-file size is 64 here, while its default is 8.
TEST(QelSettings, DamagedValuesKeepTheCurrentValueAndAreRewritten) {
  Store("Gen_Eject", Text("FALSE"));
  Store("Ms_MsBehaviour", Text("MSP_WRITEANDCLOSE"));
  Store("Ms_DuplicateDirBehaviour", Text("DDB_MERGE"));
  Store("We_SmallBelowSize", Text("64"));
  Store("Wd_TargetCdFloatingSpeed", kTwelveAndAHalf);
  Store("Wd_TargetDvdFloatingSpeed", kTwelveAndAHalf);
  Store("Gen_PollPeriodDays", Dword(12));
  Store("Wd_DefaultDataWriter", Dword('E'));
  Store("Lab_FixedName", Text("NAME"));
  TFenwixSettings settings(kKey);
  ASSERT_EQ(settings.Ms_MsBehaviour(), MSP_WRITEANDCLOSE);

  // Each entry is close to valid but must be refused: "64k" has a trailing letter, the CD speed
  // has nine bytes instead of ten, and 300 does not fit a single character.
  const struct {
    const char* name;
    RegValue damaged;
    RegValue canonical;
  } cases[] = {
      {"Gen_Eject", Text("maybe"), Text("FALSE")},
      {"Ms_MsBehaviour", Text("9"), Text("MSP_WRITEANDCLOSE")},
      {"Ms_DuplicateDirBehaviour", Text("DDB_SOMETIMES"), Text("DDB_MERGE")},
      {"We_SmallBelowSize", Text("64k"), Text("64")},
      {"Wd_TargetCdFloatingSpeed", Binary({0, 0, 0, 0, 0, 0, 0xC8, 0x02, 0x40}), kTwelveAndAHalf},
      {"Wd_TargetDvdFloatingSpeed", Text("12.5"), kTwelveAndAHalf},
      {"Gen_PollPeriodDays", Binary({12}), Dword(12)},
      {"Wd_DefaultDataWriter", Dword(300), Dword('E')},
      {"Lab_FixedName", Dword(5), Text("NAME")},
  };
  for (const auto& c : cases) Store(c.name, c.damaged);
  TCustomLog log;
  // The log is not handed to the settings object, so it has to be running before the load that
  // produces the warnings.
  log.Start();
  ASSERT_TRUE(settings.LoadFromRegistry());
  QStringList logged;
  for (const TLogRecord& record : log.LogEvents().LockList()) {
    if (record.Kind == LK_WARNING) logged << record.Unlocalised;
  }
  // The total rules out extra warnings. The check by quoted name below then makes sure that no
  // value has two while another has none.
  EXPECT_EQ(logged.size(), static_cast<qsizetype>(std::size(cases))) << qPrintable(logged.join('\n'));
  for (const auto& c : cases) {
    EXPECT_TRUE(logged.filter(QStringLiteral("\"%1\"").arg(QLatin1String(c.name))).size() == 1) << c.name;
  }
  EXPECT_FALSE(settings.Gen_Eject());
  EXPECT_EQ(settings.Ms_MsBehaviour(), MSP_WRITEANDCLOSE);
  EXPECT_EQ(settings.Ms_DuplicateDirBehaviour(), DDB_MERGE);
  EXPECT_EQ(settings.We_SmallBelowSize(), 64);
  EXPECT_EQ(settings.Wd_TargetCdFloatingSpeed(), 12.5f);
  EXPECT_EQ(settings.Wd_TargetDvdFloatingSpeed(), 12.5f);
  EXPECT_EQ(settings.Gen_PollPeriodDays(), 12);
  EXPECT_EQ(settings.Wd_DefaultDataWriter(), 'E');
  EXPECT_EQ(settings.Lab_FixedName(), QStringLiteral("NAME"));
  for (const auto& c : cases) EXPECT_EQ(Stored(c.name), c.canonical) << c.name;

  // A program that starts on damaged values starts with the defaults.
  for (const auto& c : cases) Store(c.name, c.damaged);
  // The same damage met by a new object, which has no earlier value to keep: the policy becomes
  // MSP_ASK and the size 8, and those defaults are what gets stored.
  TFenwixSettings fresh(kKey);
  EXPECT_EQ(fresh.Ms_MsBehaviour(), MSP_ASK);
  EXPECT_EQ(fresh.We_SmallBelowSize(), 8);
  EXPECT_EQ(Stored("Wd_TargetCdFloatingSpeed"), RegValue::Binary(QByteArray(10, '\0')));
}

// Gives a stored value a type number the store does not know, as another program or
// a damaged file could leave it.
void GiveUnknownType(const char* name) {
  sqlite3* db = nullptr;
  const std::string file = fenwix::platform::HiveFile(HKEY_CURRENT_USER).string();
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The column holds names in lower case, so callers pass "gen_usesic" for Gen_UseSIC. The key is
  // not part of the condition, so the name must occur once in the hive.
  const std::string sql = std::string("UPDATE reg_values SET type=77 WHERE fold='") + name + "'";
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  // An UPDATE that matches no row still returns SQLITE_OK, so the row count is what proves that
  // the value was altered.
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_close(db);
}

TEST(QelSettings, AValueTheStoreCannotReadCostsNoOtherValue) {
  {
    TFenwixSettings settings(kKey);
    settings.SetGen_Eject(false);
    settings.SetDisp_Opacity(80);
    settings.SetLab_FixedName(QStringLiteral("HOLIDAY"));
    // Set to true so that the false found after the damage shows that the stored value was not
    // taken.
    settings.SetGen_UseSIC(true);
    ASSERT_TRUE(settings.Save());
  }
  GiveUnknownType("gen_usesic");
  GiveUnknownType("appversion");

  TCustomLog log;
  log.Start();
  TFenwixSettings settings(kKey);
  EXPECT_FALSE(settings.Gen_Eject());
  EXPECT_EQ(settings.Disp_Opacity(), 80);
  EXPECT_EQ(settings.Lab_FixedName(), QStringLiteral("HOLIDAY"));
  EXPECT_FALSE(settings.Gen_UseSIC()) << "an unreadable value keeps the current one";
  QStringList logged;
  for (const TLogRecord& record : log.LogEvents().LockList()) {
    if (record.Kind == LK_WARNING) logged << record.Unlocalised;
  }
  EXPECT_EQ(logged.filter(QStringLiteral("\"Gen_UseSIC\"")).size(), 1) << qPrintable(logged.join('\n'));
  EXPECT_EQ(logged.filter(QStringLiteral("\"AppVersion\"")).size(), 1) << qPrintable(logged.join('\n'));

  // The load saved the other values but left the unreadable ones as they were.
  EXPECT_EQ(Stored("Gen_Eject"), Text("FALSE"));
  EXPECT_EQ(Stored("Disp_Opacity"), Dword(80));
  Registry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  // Still raising after the load means that the write-back left the damaged record alone.
  EXPECT_THROW(reg.ReadValue(QStringLiteral("Gen_UseSIC")), fenwix::platform::ERegistryException);
  EXPECT_THROW(reg.ReadValue(QStringLiteral("AppVersion")), fenwix::platform::ERegistryException);
  // Opened again for writing, since the key was read-only until now. Deleting works even on a
  // value that cannot be read.
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_TRUE(reg.DeleteValue(QStringLiteral("Gen_UseSIC")));
  EXPECT_TRUE(reg.DeleteValue(QStringLiteral("AppVersion")));
}

TEST(QelSettings, AStoredAppVersionWins) {
  QString running;
  ASSERT_TRUE(GetModuleVersionText(nullptr, running));
  {
    TFenwixSettings first(kKey);
    // With nothing stored beforehand, the version of the running binary is taken.
    EXPECT_EQ(first.AppVersion(), running);
  }
  // Differs from the running version on purpose. The load must neither prefer the running one nor
  // store it over this value.
  Store("AppVersion", Text("4.2.0.7"));
  TFenwixSettings settings(kKey);
  EXPECT_EQ(settings.AppVersion(), QStringLiteral("4.2.0.7"));
  EXPECT_EQ(Stored("AppVersion"), Text("4.2.0.7"));
}

TEST(QelSettings, AssignToCopiesKeyAndVersionOnly) {
  TFenwixSettings source(kKey);
  source.SetAppVersion(QStringLiteral("9.9"));
  source.SetGen_Eject(false);
  TFenwixSettings target(QStringLiteral("\\Software\\Qel\\Other"));
  source.AssignTo(&target);
  EXPECT_EQ(target.FullRegistryPath(), kKey);
  EXPECT_EQ(target.AppVersion(), QStringLiteral("9.9"));
  // The source has false here, so true shows that ordinary settings are not copied.
  EXPECT_TRUE(target.Gen_Eject());
  // A QObject of another class is refused with the same error as a null target.
  QObject stranger;
  EXPECT_THROW(source.AssignTo(&stranger), EQelError);
  EXPECT_THROW(source.AssignTo(nullptr), EQelError);
}

TEST(QelSettings, AProgramTheTableDoesNotKnowGetsAClearError) {
  try {
    // Without a key the constructor needs the product record of the running program, and this test
    // binary has none.
    TFenwixSettings settings;
    FAIL() << "settings were created for an unknown program";
  } catch (const EQelError& e) {
    EXPECT_NE(std::string(e.what()).find("not in the product table"), std::string::npos);
  }
}

TEST(QelSettings, AnUnwritableRegistryFailsTheSaveWithoutRaising) {
  TFenwixSettings settings(kKey);
  // Copied into a string because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string home = std::getenv("FENWIX_HOME");
  // Folders cannot be created under /proc, not even by root, so the hive cannot be opened for
  // writing there.
  setenv("FENWIX_HOME", "/proc/fenwix-cannot-be-here", 1);
  settings.SetGen_Eject(false);
  EXPECT_FALSE(settings.SaveToRegistry());
  EXPECT_FALSE(settings.LoadFromRegistry());
  // The failed load must not touch the value set in memory, because the save after the folder is
  // restored has to store it.
  EXPECT_FALSE(settings.Gen_Eject());
  setenv("FENWIX_HOME", home.c_str(), 1);
  EXPECT_TRUE(settings.Save());
  EXPECT_EQ(Stored("Gen_Eject"), Text("FALSE"));
}

}  // namespace
