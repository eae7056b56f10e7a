// Runs the built fenwix-reg against the private hives of this test process.

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <sqlite3.h>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/tests/FreshHives.h"

using namespace fenwix::platform;

namespace {

class FenwixReg : public fenwix::test::FreshHives {};

struct Result {
  int code = -1;
  QString out;
  QString err;
};

Result RunTool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(FENWIX_REG_BINARY), args);
  if (!process.waitForFinished(60000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

const QString kKey = "HKCU\\Software\\Qel\\Fenwix\\5.0";

TEST_F(FenwixReg, SetWritesEveryTypeThatTheRegistryReadsBack) {
  ASSERT_EQ(RunTool({"set", kKey, "Text", "REG_SZ", QString::fromUtf8("a b ü")}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Exp", "expand_sz", "%HOME%"}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Multi", "REG_MULTI_SZ", "one", "", "three"}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Dw", "REG_DWORD", "0xFFFFFFFF"}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Neg", "REG_DWORD", "-1"}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Qw", "REG_QWORD", "81985529216486895"}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Bin", "REG_BINARY", "00 ff 10"}).code, 0);

  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", false));
  EXPECT_EQ(reg.ReadString("Text"), QString::fromUtf8("a b ü"));
  EXPECT_EQ(reg.GetDataType("Exp"), REG_EXPAND_SZ);
  EXPECT_EQ(reg.ReadMultiString("Multi"), (QStringList{"one", "", "three"}));
  EXPECT_EQ(reg.ReadInteger("Dw"), -1);
  EXPECT_EQ(reg.ReadInteger("Neg"), -1);
  EXPECT_EQ(reg.ReadInt64("Qw"), 0x123456789ABCDEFLL);
  EXPECT_EQ(reg.ReadBinary("Bin"), QByteArray("\x00\xff\x10", 3));
}

TEST_F(FenwixReg, GetAndListShowWhatTheRegistryHolds) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0\\Manager", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", true));
  reg.WriteInteger("CompletionStatus", -1);
  reg.WriteString("LastWriteDevice", "E");
  reg.WriteMultiString("M", {"x", "y"});

  auto get = RunTool({"get", kKey.toLower(), "completionstatus"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "4294967295\n");
  EXPECT_EQ(RunTool({"get", kKey, "M"}).out, "x\ny\n");

  auto list = RunTool({"list", kKey});
  EXPECT_EQ(list.code, 0);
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

  EXPECT_EQ(RunTool({"delete", kKey, "W"}).code, 0);
  EXPECT_FALSE(reg.ValueExists("w"));
  EXPECT_EQ(RunTool({"delete", kKey}).code, 0);
  EXPECT_FALSE(reg.KeyExists("\\Software\\Qel\\Fenwix\\5.0\\Sub"));
  EXPECT_FALSE(reg.KeyExists("\\Software\\Qel\\Fenwix\\5.0"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Qel\\Fenwix"));
}

TEST_F(FenwixReg, MachineHiveIsSeparate) {
  ASSERT_EQ(RunTool({"set", "HKLM\\Software\\Qel", "Fenwix", "REG_SZ", "/opt/fenwix"}).code, 0);
  Registry machine(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine.OpenKeyReadOnly("\\SOFTWARE\\Qel"));
  EXPECT_EQ(machine.ReadString("Fenwix"), "/opt/fenwix");
  EXPECT_EQ(RunTool({"get", "HKCU\\Software\\Qel", "Fenwix"}).code, 1);
}

TEST_F(FenwixReg, ANameThatIsNotUtf8IsRefused) {
  // The shell hands the tool raw bytes that QProcess could not pass.
  for (const char* bytes : {"\\377", "\\376"}) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"),
                  {"-c", QStringLiteral("exec \"$0\" set \"$1\" \"$(printf '%1')\" REG_SZ value").arg(bytes),
                   QStringLiteral(FENWIX_REG_BINARY), kKey});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2) << bytes;
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("not valid UTF-8")) << bytes;
  }
  Registry reg;
  EXPECT_FALSE(reg.OpenKey("\\Software\\Qel\\Fenwix\\5.0", false));
}

TEST_F(FenwixReg, ErrorsExitNonZeroWithAMessage) {
  struct Case {
    QStringList args;
    int code;
    const char* message;
  };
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
    auto result = RunTool(c.args);
    EXPECT_EQ(result.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(result.err.contains(QLatin1String(c.message))) << result.err.toStdString();
  }
  Registry reg;
  EXPECT_FALSE(reg.KeyExists("\\Software\\Qel\\Fenwix\\5.0"));  // no failed set wrote anything
}

// Each value stays one line of three fields, whatever its name and text hold.
TEST_F(FenwixReg, ListKeepsItsLineFormat) {
  ASSERT_EQ(RunTool({"set", kKey, "two\nlines", "REG_SZ", "a\tb\x01"}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Plain", "REG_SZ", "C:\\program files"}).code, 0);
  const Result list = RunTool({"list", kKey});
  EXPECT_EQ(list.code, 0) << list.err.toStdString();
  EXPECT_EQ(list.out, "Plain\tREG_SZ\tC:\\program files\ntwo\\nlines\tREG_SZ\ta\\tb\\x01\n");
  // get gives the value itself.
  EXPECT_EQ(RunTool({"get", kKey, "two\nlines"}).out, "a\tb\x01\n");
}

// A value of a type this build does not know is named as unreadable; the key's others are shown.
TEST_F(FenwixReg, AValueOfAnUnknownTypeIsShownNotFatal) {
  ASSERT_EQ(RunTool({"set", kKey, "Odd", "REG_BINARY", "01 02"}).code, 0);
  ASSERT_EQ(RunTool({"set", kKey, "Good", "REG_DWORD", "7"}).code, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(HiveFile(RegRoot::CurrentUser).c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE reg_values SET type=99 WHERE name='Odd'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const Result list = RunTool({"list", kKey});
  EXPECT_EQ(list.code, 0) << list.err.toStdString();
  EXPECT_EQ(list.out, "Good\tREG_DWORD\t7\nOdd\t(unreadable)\tRegistry value of unknown type 99\n");
  EXPECT_EQ(RunTool({"get", kKey, "Good"}).out, "7\n");
  const Result get = RunTool({"get", kKey, "Odd"});
  EXPECT_EQ(get.code, 3);
  EXPECT_TRUE(get.err.contains("unknown type 99")) << get.err.toStdString();
}

// An empty FENWIX_HOME is no folder: the per-user default is used, and reading it
// makes no hive there.
TEST_F(FenwixReg, ReadingAMissingHiveCreatesNothing) {
  namespace fs = std::filesystem;
  const fs::path config = fenwix::test::MakeTempDir("config");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("FENWIX_HOME", "");
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
  const Result get = RunTool({"get", kKey, "CompletionStatus"}, env);
  EXPECT_EQ(get.code, 1);
  EXPECT_TRUE(get.err.contains("not found")) << get.err.toStdString();
  EXPECT_EQ(RunTool({"list", kKey}, env).code, 1);
  EXPECT_TRUE(fs::is_empty(config));
  // A write makes it, in the default folder, not in the current one.
  EXPECT_EQ(RunTool({"set", kKey, "v", "REG_SZ", "x"}, env).code, 0);
  EXPECT_TRUE(fs::exists(config / "fenwix" / "registry" / "HKCU.db"));
  EXPECT_EQ(RunTool({"get", kKey, "v"}, env).out, "x\n");
}

}  // namespace
