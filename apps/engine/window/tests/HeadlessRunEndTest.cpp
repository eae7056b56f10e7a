// Tarvex without a screen ends every run by itself, whatever fault the recorder shows
// and with the window's "stay open on completion" setting at its default: its exit code
// is the completion status, and the main log holds the run.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/log/MainLogLocation.h"
#include "platform/registry/Registry.h"
#include "platform/system/ShellFolders.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/StateFiles.h"
#include "tests/support/RegisteredRecorder.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;

// A run that hangs is killed after this; every run here ends well before.
constexpr int kRunBoundMs = 120000;

fs::path MainLog() { return MainLogFileName().toStdString(); }

vrec::FaultRule Rule(int opcode, const char* sense, int from, int to, int64_t lba = -1) {
  vrec::FaultRule r;
  r.opcode = opcode;
  r.sense = vrec::ParseSense(sense);
  r.from = from;
  r.to = to;
  r.lba = lba;
  return r;
}

fs::path SampleFolder() {
  fs::path dir = fenwix::test::MakeTempDir("sample");
  fenwix::test::WriteFile(dir / "readme.txt", "Fenwix test disc\n");
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 31 + 5) & 0xFF);
  fenwix::test::WriteFile(dir / "data" / "big.bin", big);
  return dir;
}

int CompletionStatus() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  return reg.ReadInteger(QStringLiteral("CompletionStatus"));
}

// The newest session of the main log, up to the blank lines that end its block.
QString NewestSession() {
  const std::string bytes = fs::exists(MainLog()) ? fenwix::test::ReadFile(MainLog()) : std::string();
  const QString text = QString::fromUtf8(bytes);
  const qsizetype end = text.indexOf(QStringLiteral("\r\n \r\n"));
  return end < 0 ? text : text.left(end);
}

fenwix::test::ToolResult RunTarvex(const fs::path& answers, const char* platform = "offscreen",
                                   std::vector<std::string> args = {}) {
  args.insert(args.begin(), {FENWIX_TARVEX, "-answers=" + answers.string()});
  return fenwix::test::RunTool(
      args, fenwix::test::ToolOptions().Env("QT_QPA_PLATFORM", platform).MergeErr().TimeoutMs(kRunBoundMs));
}

struct EndCase {
  const char* name;
  std::vector<vrec::FaultRule> faults;
  int exitCode;
  const char* logLine;  // the newest session of the main log holds it
};

TEST(HeadlessRunEnd, EveryWriteFaultEndsWithItsExitCode) {
  vrec::FaultRule transport = Rule(0x2A, "00/00/00", 1, 0, 40);
  transport.action = vrec::FaultAction::Transport;
  vrec::FaultRule removed = Rule(0x2A, "00/00/00", 1, 1, 40);
  removed.action = vrec::FaultAction::RemoveMedium;
  vrec::FaultRule noData = Rule(0x2A, "00/00/00", 1, 0, 40);
  noData.action = vrec::FaultAction::Transport;
  noData.error = 0;
  const EndCase cases[] = {
      {"a clean write", {}, 0, "Write completed"},
      {"medium error at once",
       {Rule(0x2A, "03/0C/00", 1, 0, 40)},
       2,
       "Write has failed at the very beginning of the burning process."},
      {"no answer, retried then given up", {transport}, 2, "Write error at"},
      {"medium removed", {removed}, 2, "Write error at"},
      {"recovered write", {Rule(0x2A, "03/0C/07", 1, 3, 40)}, 0, "Write error recovery success"},
      {"long write in progress", {Rule(0x2A, "02/04/08", 1, 2, 40)}, 0, "Write completed"},
      {"invalid address during recovery, the block written again",
       {Rule(0x2A, "03/0C/07", 1, 1, 40), Rule(0x2A, "05/21/02", 1, 1, 40)},
       0,
       "Write error recovery success"},
      {"invalid address on every rewrite",
       {Rule(0x2A, "03/0C/07", 1, 1, 40), Rule(0x2A, "05/21/02", 1, 0, 40)},
       2,
       "Write error recovery failed at"},
      {"transport done without the data", {noData}, 2, "Transport error: 0 of 32768 bytes sent"},
      {"recovery that never ends", {Rule(0x2A, "03/0C/07", 1, 0, 40)}, 2, "Write error recovery failed at"},
      {"closing refused", {Rule(0x5B, "05/24/00", 1, 0)}, 2, "Write failed"},
  };
  const fs::path sample = SampleFolder();
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    fenwix::test::RegisteredRecorder rec(std::string("end") + std::to_string(&c - cases), "dvdrw", "dvd+r");
    ASSERT_NE(rec.letter, 0);
    vrec::SaveFaultRules(c.faults, vrec::DriveFiles{rec.folder}.Faults());
    const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
    fenwix::test::WriteFile(answers, "Folder=" + sample.string() + "\nWriter=" + std::string(1, rec.letter) +
                                         "\nVolumeName=FENWIX_END\nEraseMedia=No\n");
    const auto run = RunTarvex(answers);
    rec.Remove();
    ASSERT_TRUE(run.finished) << run.out;
    EXPECT_EQ(run.code, c.exitCode) << run.out;
    EXPECT_EQ(CompletionStatus(), c.exitCode);
    const QString session = NewestSession();
    EXPECT_TRUE(session.contains(QStringLiteral("Log session stop"))) << session.toStdString();
    EXPECT_TRUE(session.contains(QString::fromLatin1(c.logLine))) << session.toStdString();
  }
}

// A run killed before its end leaves its crash log; the next run takes its lines into
// the main log, each with its own time and kind, and removes it.
TEST(HeadlessRunEnd, AKilledRunsCrashLogJoinsTheNextMainLog) {
  const fs::path folder = MainLog().parent_path();
  const fs::path left = folder / "Kestory_Crash_PID999999.log";
  fenwix::test::WriteFile(left,
                          "\xEF\xBB\xBF"
                          "2026-01-02 03:04:05\tInfo        \ta line of the killed run\r\n"
                          "2026-01-02 03:04:06\tWarning     \tits warning\r\n");
  const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
  fenwix::test::WriteFile(answers, "Writer=ISO\n");  // no folder: the run ends at once
  const auto run = RunTarvex(answers);
  ASSERT_TRUE(run.finished) << run.out;
  EXPECT_EQ(run.code, 2) << run.out;
  EXPECT_FALSE(fs::exists(left));
  const QString session = NewestSession();
  // Each line once, with its own time and kind.
  for (const char* line : {"2026-01-02 03:04:05\tInfo        \ta line of the killed run\r\n",
                           "2026-01-02 03:04:06\tWarning     \tits warning\r\n"})
    EXPECT_TRUE(session.contains(QString::fromLatin1(line))) << line << session.toStdString();
  EXPECT_EQ(session.count(QStringLiteral("2026-01-02 03:04:05")), 1) << session.toStdString();
  EXPECT_TRUE(run.out.find("its warning") == std::string::npos) << "a killed run's line is not this run's problem\n"
                                                                << run.out;
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("Kestory_Crash_PID"), std::string::npos) << entry.path();
}

// A run with answers shows nothing, so it must not need a screen: with no platform
// plugin to be had, a window program would abort at its start.
TEST(HeadlessRunEnd, ARunWithAnswersNeedsNoScreen) {
  const fs::path sample = SampleFolder();
  const fs::path dir = fenwix::test::MakeTempDir("answers");
  const fs::path image = dir / "out.iso";
  fenwix::test::WriteFile(dir / "answers.txt",
                          "Folder=" + sample.string() + "\nWriter=ISO\nImageFile=" + image.string() + "\n");
  const auto run = RunTarvex(dir / "answers.txt", "no-such-platform");
  ASSERT_TRUE(run.finished) << run.out;
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_GT(fs::exists(image) ? fs::file_size(image) : 0, 300000u);
  EXPECT_TRUE(NewestSession().contains(QStringLiteral("Log session stop")));
  // The same answers again: the image is replaced, and the log says so.
  const auto again = RunTarvex(dir / "answers.txt", "no-such-platform");
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(NewestSession().contains(
      QString::fromStdString("The image file \"" + image.string() + "\" exists: the new image replaces it")))
      << NewestSession().toStdString();
}

}  // namespace

// A run refused before it wrote says why, on its last line for whoever started it
// (the Scheduler keeps that line with its task) and in the log.
TEST(HeadlessRunEnd, ARefusedRunSaysWhy) {
  const fs::path sample = SampleFolder();
  const fs::path dir = fenwix::test::MakeTempDir("refused");
  fenwix::test::RegisteredRecorder empty("refused", "dvdrw", "");
  ASSERT_NE(empty.letter, 0);
  const std::string letter(1, empty.letter);
  const fs::path multisession = dir / "multisession.fxc";
  fenwix::test::WriteFile(multisession, ";type=7\n" + (sample / "readme.txt").string() + "\n");
  fs::permissions(multisession, fs::perms::owner_read | fs::perms::owner_write);
  // A drive whose claim cannot be taken by anyone: its claim file cannot be opened.
  fenwix::test::RegisteredRecorder unclaimable("unclaimable", "dvdrw", "dvd+r");
  ASSERT_NE(unclaimable.letter, 0);
  fs::create_directory(fs::path(unclaimable.folder) / "claim.lock");
  // A letter no drive holds, present or remembered from an earlier test.
  fenwix::platform::DriveLetterTable table;
  table.Rescan();
  char unused = 'Z';
  while (unused > 'D' && table.FindByLetter(unused)) --unused;
  const std::string none(1, unused);
  const struct {
    const char* name;
    std::string answers;
    std::vector<std::string> args;
    std::string said;  // what the output holds
  } cases[] = {
      {"a letter no drive has",
       "Folder=" + sample.string() + "\nWriter=" + none + "\n",
       {},
       "Tarvex: No writer selected. The writer " + none +
           ": is not there: no drive has that letter now. The writers are: [" + letter + "]"},
      {"no disc in the writer",
       "Folder=" + sample.string() + "\nWriter=" + letter + "\n",
       {},
       "Tarvex: No media in the selected writer. The writer " + letter + ": named in the answer file was refused"},
      {"a drive nobody can claim",
       "Folder=" + sample.string() + "\nWriter=" + std::string(1, unclaimable.letter) + "\n",
       {},
       "Tarvex: The writer cannot be reserved: " + unclaimable.folder + "/claim.lock: Is a directory"},
      {"a list that is not there",
       "Writer=ISO\n",
       {"manager_fl=" + (dir / "gone.fxc").string()},
       "Tarvex: The file list \"" + (dir / "gone.fxc").string() + "\" does not exist."},
      {"a multisession list into an image file",
       "Writer=ISO\nImageFile=" + (dir / "out.iso").string() + "\n",
       {"manager_fl=" + multisession.string()},
       "Tarvex: A MULTISESSION project is written to a disc, not into an image file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path answers = dir / "answers.txt";
    fenwix::test::WriteFile(answers, c.answers);
    const auto run = RunTarvex(answers, "offscreen", c.args);
    ASSERT_TRUE(run.finished) << run.out;
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
  EXPECT_FALSE(fs::exists(dir / "out.iso"));
}
