// Runs the built fenwix-reg against the private hives of this test process.

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/tests/FreshHives.h"
#include "tests/support/RunTool.h"

using namespace fenwix::platform;

namespace {

class FenwixReg : public fenwix::test::FreshHives {};

using fenwix::test::RunTool;

const QString kFenwixReg = QStringLiteral(FENWIX_REG_BINARY);

const QString kKey = "HKCU\\Software\\Qel\\Fenwix\\5.0";

TEST_F(FenwixReg, SetWritesEveryTypeThatTheRegistryReadsBack) {
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Text", "REG_SZ", QString::fromUtf8("a b ü")}).code, 0);
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Exp", "expand_sz", "%HOME%"}).code, 0);
  // The empty argument must survive as an item of its own between the other two.
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Multi", "REG_MULTI_SZ", "one", "", "three"}).code, 0);
  // The hexadecimal form and the -1 below are two spellings of the same 32 bits; ReadInteger is
  // signed, so both read back as -1.
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Dw", "REG_DWORD", "0xFFFFFFFF"}).code, 0);
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Neg", "REG_DWORD", "-1"}).code, 0);
  // Decimal for 0x0123456789ABCDEF, whose eight bytes all differ, so a wrong byte order or a cut
  // to 32 bits would show.
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Qw", "REG_QWORD", "81985529216486895"}).code, 0);
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Bin", "REG_BINARY", "00 ff 10"}).code, 0);

  Registry reg;
  // Opened without creating, so this succeeds only if the tool made the key itself.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", false));
  EXPECT_EQ(reg.ReadString("Text"), QString::fromUtf8("a b ü"));
  EXPECT_EQ(reg.GetDataType("Exp"), REG_EXPAND_SZ);
  EXPECT_EQ(reg.ReadMultiString("Multi"), (QStringList{"one", "", "three"}));
  EXPECT_EQ(reg.ReadInteger("Dw"), -1);
  EXPECT_EQ(reg.ReadInteger("Neg"), -1);
  EXPECT_EQ(reg.ReadInt64("Qw"), 0x123456789ABCDEFLL);
  // The length is given because the data starts with a NUL, which would otherwise end the literal
  // at once.
  EXPECT_EQ(reg.ReadBinary("Bin"), QByteArray("\x00\xff\x10", 3));
}

TEST_F(FenwixReg, GetAndListShowWhatTheRegistryHolds) {
  Registry reg;
  // Opening with true is enough to make the sub-key. The next open moves back to its parent, so
  // the values land beside Manager and not in it.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0\\Manager", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true));
  reg.WriteInteger("CompletionStatus", -1);
  reg.WriteString("LastWriteDevice", "E");
  reg.WriteMultiString("M", {"x", "y"});

  // Hive, key and value name are all in lower case here, and each must still be found.
  auto get = RunTool(kFenwixReg, {"get", kKey.toLower(), "completionstatus"});
  EXPECT_EQ(get.code, 0);
  // The -1 written above is printed unsigned, as 2^32 - 1.
  EXPECT_EQ(get.out, "4294967295\n");
  // get puts each item of a multi-string on its own line, while list below joins them with a
  // visible \0 to stay on one line.
  EXPECT_EQ(RunTool(kFenwixReg, {"get", kKey, "M"}).out, "x\ny\n");

  auto list = RunTool(kFenwixReg, {"list", kKey});
  EXPECT_EQ(list.code, 0);
  // Sub-keys come first, marked by a trailing backslash, then the values with name, type and data
  // separated by tabs.
  EXPECT_EQ(list.out,
            "Manager\\\n"
            "CompletionStatus\tREG_DWORD\t4294967295\n"
            "LastWriteDevice\tREG_SZ\tE\n"
            "M\tREG_MULTI_SZ\tx\\0y\n");
}

TEST_F(FenwixReg, DeleteRemovesAValueOrAWholeKey) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0\\Sub", true));
  reg.WriteInteger("v", 1);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true));
  reg.WriteInteger("w", 1);

  // With a value name only that value goes; without one, as further down, the key goes with its
  // sub-keys. The name differs in case from the "w" written.
  EXPECT_EQ(RunTool(kFenwixReg, {"delete", kKey, "W"}).code, 0);
  // reg has been open since before the tool ran, so it must see another process's change without
  // being reopened.
  EXPECT_FALSE(reg.ValueExists("w"));
  EXPECT_EQ(RunTool(kFenwixReg, {"delete", kKey}).code, 0);
  EXPECT_FALSE(reg.KeyExists("\\Software\\Qel\\Fenwix\\5.0\\Sub"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Qel\\Fenwix\\5.0"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Qel\\Fenwix"));
}

TEST_F(FenwixReg, MachineHiveIsSeparate) {
  ASSERT_EQ(RunTool(kFenwixReg, {"set", "HKLM\\Software\\Qel", "Fenwix", "REG_SZ", "/opt/fenwix"}).code, 0);
  Registry machine(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKeyReadOnly("\\SOFTWARE\\Qel"));
  EXPECT_EQ(machine.ReadString("Fenwix"), "/opt/fenwix");
  // The same path and name under HKCU finds nothing, so the write above reached the machine hive
  // only.
  EXPECT_EQ(RunTool(kFenwixReg, {"get", "HKCU\\Software\\Qel", "Fenwix"}).code, 1);
}

TEST_F(FenwixReg, ANameThatIsNotUtf8IsRefused) {
  // Raw bytes, as a shell or a file name would hand them over.
  for (const std::string bytes : {"\xff", "\xfe"}) {
    // These arguments are std::string, so the stray byte reaches the tool unchanged; neither 0xFF
    // nor 0xFE ever occurs in UTF-8.
    const auto r = RunTool({FENWIX_REG_BINARY, "set", kKey.toStdString(), bytes, "REG_SZ", "value"});
    EXPECT_EQ(r.code, 2) << int(static_cast<unsigned char>(bytes[0]));
    EXPECT_NE(r.err.find("not valid UTF-8"), std::string::npos) << r.err;
  }
  Registry reg;
  // The refused set must not leave even an empty key behind.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", false));
}

// Exit code 2 marks a request that is wrong in itself, 1 a key or value that is not there. A
// script can tell the two apart without reading the message.
TEST_F(FenwixReg, ErrorsExitNonZeroWithAMessage) {
  struct Case {
    QStringList args;
    int code;
    const char* message;
  };
  // The numeric cases sit just past the limits: 4294967296 is 2^32 and -2147483649 is one below
  // the smallest signed 32-bit number. "0x" has no digits, "abc" has half a byte left over, and
  // REG_SZ takes one text where REG_MULTI_SZ takes several.
  const Case cases[] = {
      {{}, 2, "usage"},
      {{"get", "HKXX\\Software", "v"}, 2, "unknown hive"},
      {{"get", kKey, "missing"}, 1, "not found"},
      {{"list", "HKCU\\No\\Such\\Key"}, 1, "key not found"},
      {{"delete", "HKCU\\No\\Such\\Key"}, 1, "key not found"},
      {{"delete", "HKCU"}, 2, "root"},
      {{"set", kKey, "v", "REG_WORD", "1"}, 2, "unknown value type"},
      {{"set", kKey, "v", "REG_DWORD", "4294967296"}, 2, "not a valid REG_DWORD"},
      {{"set", kKey, "v", "REG_DWORD", "12x"}, 2, "not a valid REG_DWORD"},
      {{"set", kKey, "v", "REG_DWORD", "-2147483649"}, 2, "not a valid REG_DWORD"},
      {{"set", kKey, "v", "REG_QWORD", "0x"}, 2, "not a valid REG_QWORD"},
      {{"set", kKey, "v", "REG_BINARY", "abc"}, 2, "not a valid REG_BINARY"},
      {{"set", kKey, "v", "REG_BINARY", "zz"}, 2, "not a valid REG_BINARY"},
      {{"set", kKey, "v", "REG_SZ", "a", "b"}, 2, "not a valid REG_SZ"},
      {{"frobnicate", kKey}, 2, "usage"},
  };
  for (const auto& c : cases) {
    auto result = RunTool(kFenwixReg, c.args);
    EXPECT_EQ(result.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  Registry reg;
  EXPECT_FALSE(reg.KeyExists("\\Software\\Qel\\Fenwix\\5.0"));  // no failed set wrote anything
}

// Each value stays one line of three fields, whatever its name and text hold.
TEST_F(FenwixReg, ListKeepsItsLineFormat) {
  // Name and text contain the very characters that separate fields and lines, so list has to
  // escape them.
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "two\nlines", "REG_SZ", "a\tb\x01"}).code, 0);
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Plain", "REG_SZ", "C:\\program files"}).code, 0);
  const auto list = RunTool(kFenwixReg, {"list", kKey});
  EXPECT_EQ(list.code, 0) << list.err;
  // Values are listed by name and not in the order written: Plain was set second. The backslash in
  // its path stays single.
  EXPECT_EQ(list.out, "Plain\tREG_SZ\tC:\\program files\ntwo\\nlines\tREG_SZ\ta\\tb\\x01\n");
  // get gives the value itself.
  EXPECT_EQ(RunTool(kFenwixReg, {"get", kKey, "two\nlines"}).out, "a\tb\x01\n");
}

// A value of a type this build does not know is named as unreadable; the key's others are shown.
TEST_F(FenwixReg, AValueOfAnUnknownTypeIsShownNotFatal) {
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Odd", "REG_BINARY", "01 02"}).code, 0);
  ASSERT_EQ(RunTool(kFenwixReg, {"set", kKey, "Good", "REG_DWORD", "7"}).code, 0);
  sqlite3* db = nullptr;
  // The type number is changed in the database itself, because set refuses a type it does not
  // know.
  ASSERT_EQ(sqlite3_open(HiveFile(RegRoot::CurrentUser).c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE reg_values SET type=99 WHERE name='Odd'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto list = RunTool(kFenwixReg, {"list", kKey});
  EXPECT_EQ(list.code, 0) << list.err;
  // The error takes the place of the data in the third field, and the exit code stays 0 because
  // the listing itself worked.
  EXPECT_EQ(list.out, "Good\tREG_DWORD\t7\nOdd\t(unreadable)\tRegistry value of unknown type 99\n");
  EXPECT_EQ(RunTool(kFenwixReg, {"get", kKey, "Good"}).out, "7\n");
  const auto get = RunTool(kFenwixReg, {"get", kKey, "Odd"});
  // Asked for this value alone, the tool fails with 3, which keeps unreadable apart from 1 for not
  // found and 2 for a bad request.
  EXPECT_EQ(get.code, 3);
  EXPECT_TRUE(get.err.find("unknown type 99") != std::string::npos) << get.err;
}

// An empty FENWIX_HOME is no folder: the per-user default is used, and reading it
// makes no hive there.
TEST_F(FenwixReg, ReadingAMissingHiveCreatesNothing) {
  namespace fs = std::filesystem;
  const fs::path config = fenwix::test::MakeTempDir("config");
  // Both variables are needed: the empty FENWIX_HOME leads to the default, and XDG_CONFIG_HOME
  // points that default at an empty folder the test can inspect.
  const auto env = fenwix::test::ToolOptions().Env("FENWIX_HOME", "").Env("XDG_CONFIG_HOME", config.string());
  const auto get = RunTool(kFenwixReg, {"get", kKey, "CompletionStatus"}, env);
  EXPECT_EQ(get.code, 1);
  EXPECT_TRUE(get.err.find("not found") != std::string::npos) << get.err;
  EXPECT_EQ(RunTool(kFenwixReg, {"list", kKey}, env).code, 1);
  // Has to be checked before the set below, which creates the hive in this folder.
  EXPECT_TRUE(fs::is_empty(config));
  // A write makes it, in the default folder, not in the current one.
  EXPECT_EQ(RunTool(kFenwixReg, {"set", kKey, "v", "REG_SZ", "x"}, env).code, 0);
  EXPECT_TRUE(fs::exists(config / "fenwix" / "registry" / "HKCU.db"));
  EXPECT_EQ(RunTool(kFenwixReg, {"get", kKey, "v"}, env).out, "x\n");
}

}  // namespace
