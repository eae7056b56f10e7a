// Values the virtual-recorder tool refuses: fault options out of their range, and a
// state file whose sector count no disc holds.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "platform/vrec/FaultRules.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::platform::vrec::test {
namespace {

namespace fs = std::filesystem;

// Runs the built tool as a separate process and checks that bad values are refused with the right
// exit code and message, and that nothing is stored or written because of them. NewDrive makes a
// drive with a disc in a temporary folder, RunTool starts the tool on it, and the tests then read
// the drive's files directly through the library to see what the tool left behind.
struct Result {
  int code = -1;
  std::string err;
};

// Collects the exit code and the error output only. A timeout after 60 seconds or a crash gives
// -1, which matches none of the codes the tests expect, so both show up as failures.
Result RunTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(VIRTUAL_RECORDER_TOOL), args);
  if (!p.waitForFinished(60000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString()};
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so don't compile in a
// function that returns one. A failed setup is therefore recorded while the test carries on.
QString NewDrive(const char* medium) {
  QString folder = QString::fromStdString((fenwix::test::MakeTempDir("vr") / "drive").string());
  EXPECT_EQ(RunTool({"create", folder}).code, 0);
  EXPECT_EQ(RunTool({"insert", folder, QString::fromLatin1(medium)}).code, 0);
  return folder;
}

TEST(VirtualRecorderValues, FaultOptionsOutOfRangeAreRefused) {
  const QString drive = NewDrive("dvd+r");
  // Each message is a part of the expected error text. Several values would look valid if cut down
  // to a smaller type: 4294967297 is 2^32 + 1 and would become 1 in 32 bits, and a progress of
  // 65536 would become 0 in 16.
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"timeout", "--opcode", "1FF"}, "--opcode takes 0 to FF (hex), not \"1FF\""},
      {{"timeout", "--opcode", "-1"}, "--opcode takes 0 to FF"},
      {{"timeout", "--nth", "0"}, "--nth takes 1 to 2147483647, not \"0\""},
      {{"timeout", "--nth", "4294967297"}, "--nth takes 1 to"},
      {{"timeout", "--count", "-3"}, "--count takes 0 to"},
      {{"timeout", "--nth", "2147483647", "--count", "2"}, "reach past the last command"},
      {{"timeout", "--lba", "-5"}, "--lba takes 0 to 4294967295"},
      {{"timeout", "--for", "-1"}, "--for takes 0 to"},
      {{"timeout", "--byte", "16=28"}, "--byte N takes 0 to 15"},
      {{"timeout", "--byte", "0=100"}, "--byte HH takes 0 to FF"},
      {{"transport", "--errno", "-1"}, "--errno takes 0 to 4095"},
      {{"sense", "02/04/00", "--progress", "65536"}, "--progress takes 0 to 65535"},
      {{"long-op", "format", "10", "--ascq", "1FF"}, "--ascq takes 0 to FF"},
      {{"long-op", "format", "-10"}, "long-op takes 0 to"},
      {{"reply", "--bytes", "-2"}, "--bytes takes 0 to 65535"},
      {{"reply", "--set", "70000=01"}, "--set N takes 0 to 65535"},
      {{"slow-buffer", "-5"}, "slow-buffer takes 1 to 1000000, not \"-5\""},
      {{"slow-buffer", "0"}, "slow-buffer takes 1 to"},
      {{"timeout", "--lba", "99999999999999999999"}, "not a number"},
  };
  for (const auto& c : cases) {
    const Result r = RunTool(QStringList{"fault", drive} + c.args);
    // Exit code 2 shows that the command line was refused as such, before any rule reached the
    // drive.
    EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args.join(' ').toStdString() << ": " << r.err;
  }
  EXPECT_TRUE(LoadFaultRules(DriveFiles{drive.toStdString()}.Faults()).empty()) << "no refused rule was stored";
  // The ends of each range are taken.
  EXPECT_EQ(RunTool({"fault", drive, "timeout", "--opcode", "FF", "--nth", "1", "--lba", "4294967295"}).code, 0);
  EXPECT_EQ(RunTool({"fault", drive, "slow-buffer", "1"}).code, 0);
  // Both accepted rules are there, so the second command added to the list and did not replace it.
  EXPECT_EQ(LoadFaultRules(DriveFiles{drive.toStdString()}.Faults()).size(), 2u);
}

// A state file that claims more sectors than its disc holds is not exported.
TEST(VirtualRecorderValues, ExportRefusesADamagedSectorCount) {
  const QString drive = NewDrive("dvd+r");
  const std::string state = DriveFiles{drive.toStdString()}.State();
  std::ifstream in(state);
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // One written track of 10^12 sectors.
  const size_t at = text.find("\"tracks\"");
  ASSERT_NE(at, std::string::npos) << text;
  // Swaps the whole array, both brackets included. The first closing bracket after the opening one
  // is taken as its end, which holds as long as no track contains an array.
  const size_t open = text.find('[', at), close = text.find(']', at);
  text.replace(open, close - open + 1, R"([{"start": 0, "written": 1000000000000, "size": 1000000000000}])");
  // The temporary stream closes at the end of the statement, so the changed text is on disk before
  // the tool starts.
  std::ofstream(state, std::ios::trunc) << text;
  const fs::path out = fenwix::test::MakeTempDir("export") / "disc.iso";
  const Result r = RunTool({"export", drive, QString::fromStdString(out.string())});
  // The command line is well formed and the state is at fault, hence 1 and not 2. The refusal must
  // also leave no output file behind.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("records 1000000000000 sectors on a disc of"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace fenwix::platform::vrec::test
