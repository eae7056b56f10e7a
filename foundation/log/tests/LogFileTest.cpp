/*
 * Checks what a log writes to its main file and its crash file: block order, line limits, sorting,
 * file names, and what remains after an orderly or a violent end. Tests run sessions in a
 * temporary folder and read the files back. Where a process has to die, or several have to close
 * together, the test starts child roles defined here, which take the folder as their first
 * argument. Where saving depends on elapsed time, a virtual clock replaces waiting.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "foundation/log/Log.h"
#include "foundation/log/tests/LogTestFiles.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/NamedEvent.h"
#include "platform/ipc/NamedMutex.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using logtest::ReadLogLines;
using logtest::TextOf;

namespace {

// A session of n lines adds n + 4 lines to a file without a limit: the start and stop lines and
// two separators after the block. The line counts in the tests rest on this. A maxLines of 0 sets
// no limit.
void RunSession(const fs::path& folder, const QString& tag, int lines, int maxLines = 0) {
  TCustomLog log;
  logtest::UseEngineFiles(log, folder, maxLines);
  log.Start();
  for (int i = 0; i < lines; ++i) log.AddLog(LK_INFO, QString("%1 line %2").arg(tag).arg(i));
  log.Stop();
}

bool IsStart(const QString& line) { return TextOf(line).contains("Log session start"); }
bool IsStop(const QString& line) { return TextOf(line).contains("Log session stop"); }

TEST(LogFile, MainFileHoldsTheNewestSessionOnTop) {
  const fs::path folder = fenwix::test::MakeTempDir("main");
  RunSession(folder, "old", 2);
  RunSession(folder, "new", 3);
  bool wellFormed = false;
  const QStringList lines = ReadLogLines(folder / "Fenwix.log", &wellFormed);
  EXPECT_TRUE(wellFormed);
  // The new session gives stop, three lines and start, which is 5, then 2 separators; the old one
  // gives 4 lines and 2 separators, 13 in all.
  ASSERT_EQ(lines.size(), 5 + 2 + 4 + 2);
  EXPECT_TRUE(IsStop(lines[0]));
  EXPECT_EQ(TextOf(lines[1]), "new line 2");
  EXPECT_EQ(TextOf(lines[3]), "new line 0");
  EXPECT_TRUE(IsStart(lines[4]));
  // A separator line holds one space; it is not empty.
  EXPECT_EQ(lines[5], " ");
  EXPECT_EQ(lines[6], " ");
  EXPECT_TRUE(IsStop(lines[7]));
  EXPECT_EQ(TextOf(lines[8]), "old line 1");
  EXPECT_TRUE(IsStart(lines[10]));
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tInfo        \tnew line 2$")
                  .match(lines[1])
                  .hasMatch());
  // An orderly end leaves no crash log.
  EXPECT_FALSE(fs::exists(logtest::CrashFileOf(folder, getpid())));
}

TEST(LogFile, LineLimitKeepsTheNewestLinesOfTheSession) {
  const fs::path folder = fenwix::test::MakeTempDir("limit");
  RunSession(folder, "old", 10, 5000);
  RunSession(folder, "new", 6000, 5000);
  const QStringList lines = ReadLogLines(folder / "Fenwix.log");
  // The limit keeps the stop line and 4999 session lines counted back from 5999, so the last one
  // kept is 5999 - 4998 = 1001. The start line and the old session fall off the far end.
  ASSERT_EQ(lines.size(), 5000);
  EXPECT_TRUE(IsStop(lines[0]));
  EXPECT_EQ(TextOf(lines[1]), "new line 5999");
  EXPECT_EQ(TextOf(lines[4999]), "new line 1001");
  EXPECT_TRUE(lines.filter("old line").isEmpty());
}

// Older sessions go below the new block as they were written; the limit counts their
// lines as a reader does (CR LF, CR or LF), and a last line without its end gets one.
TEST(LogFile, OlderSessionsStayAsWrittenBelowTheNewBlock) {
  // Five lines to a reader, the last without an end. Under a limit of 8, the new session's three
  // lines and two separators leave room for three, so a, b and c stay with their own line ends.
  const std::string older = "a\r\nb\nc\rd\r\ne";
  for (const auto& [maxLines, kept] : {std::pair{0, older + "\r\n"}, {8, std::string("a\r\nb\nc\r")}}) {
    const fs::path folder = fenwix::test::MakeTempDir("older");
    fenwix::test::WriteFile(folder / "Fenwix.log", "\xEF\xBB\xBF" + older);
    RunSession(folder, "new", 1, maxLines);
    const std::string bytes = fenwix::test::ReadFile(folder / "Fenwix.log");
    // The new block is on top, so the first pair of separators closes it. The pair is 6 bytes
    // long, and what follows it is the older text.
    const std::size_t blockEnd = bytes.find(" \r\n \r\n");
    ASSERT_NE(blockEnd, std::string::npos);
    EXPECT_EQ(bytes.substr(blockEnd + 6), kept) << maxLines;
    const QStringList block = ReadLogLines(folder / "Fenwix.log").first(5);
    EXPECT_TRUE(IsStop(block[0]));
    EXPECT_EQ(TextOf(block[1]), "new line 0");
    EXPECT_TRUE(IsStart(block[2]));
  }
}

TEST(LogFile, SavingAgainReplacesTheBlockAndKeepsOthersLines) {
  // The virtual clock is in place before the log is made, so time moves only through Advance and
  // the once-per-second trigger fires at known points.
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock scoped(clock);
  const fs::path folder = fenwix::test::MakeTempDir("again");
  RunSession(folder, "earlier", 1);
  TCustomLog log;
  logtest::UseEngineFiles(log, folder);
  log.File(0).set_trigger(LST_ONCE_PER_SECOND);
  log.Start();
  log.AddLog(LK_INFO, "a");
  EXPECT_EQ(ReadLogLines(folder / "Fenwix.log").filter("\ta").size(), 0);  // less than a second
  clock.Advance(1000);
  // A full second has passed, so this AddLog brings a save, and it holds both a and b.
  log.AddLog(LK_INFO, "b");
  QStringList lines = ReadLogLines(folder / "Fenwix.log");
  // The running block is b, a and the start line, with no stop line before Stop. Two separators,
  // the earlier session's 3 lines and its 2 separators make 10.
  ASSERT_EQ(lines.size(), 3 + 2 + 3 + 2);
  EXPECT_EQ(TextOf(lines[0]), "b");

  // Another program puts its session on top in between.
  QStringList withForeign = QStringList{"2011-07-05 14:03:09\tInfo        \tforeign", " ", " "} + lines;
  std::string bytes = "\xEF\xBB\xBF";
  for (const QString& l : withForeign) bytes += l.toStdString() + "\r\n";
  fenwix::test::WriteFile(folder / "Fenwix.log", bytes);

  clock.Advance(1000);
  log.AddLog(LK_INFO, "c");
  lines = ReadLogLines(folder / "Fenwix.log");
  // The running block has grown to 4 lines and is replaced, not added a second time: 4 + 2, then 3
  // for the foreign line with its separators, then 3 + 2 for the earlier session, 14 in all.
  ASSERT_EQ(lines.size(), 4 + 2 + 3 + 3 + 2) << lines.join('\n').toStdString();
  EXPECT_EQ(TextOf(lines[0]), "c");
  EXPECT_EQ(lines.filter("\tforeign").size(), 1);
  EXPECT_EQ(lines.filter("\tb").size(), 1);
  EXPECT_EQ(lines.filter("\tearlier line 0").size(), 1);
}

// The verbose styles rank error, warning, info. Verbose first gives a, c, then the two infos with
// the newer s before b; verbose last is the exact reverse.
TEST(LogFile, SortStyles) {
  struct Case {
    TLog_Sorting style;
    QStringList texts;
  };
  // Added in this order: b (info), a (error), c (warning), s (info).
  const Case cases[] = {
      {LS_NONE, {"b", "a", "c", "s"}},
      {LS_ID, {"b", "a", "c", "s"}},
      {LS_MOST_RECENT_FIRST, {"s", "c", "a", "b"}},
      {LS_MOST_RECENT_LAST, {"b", "a", "c", "s"}},
      {LS_MOST_VERBOSE_FIRST, {"a", "c", "s", "b"}},
      {LS_MOST_VERBOSE_LAST, {"b", "s", "c", "a"}},
      {LS_ALPHABETICAL, {"a", "b", "c", "s"}},
  };
  for (const Case& c : cases) {
    const fs::path folder = fenwix::test::MakeTempDir("sort");
    TCustomLog log;
    logtest::UseEngineFiles(log, folder);
    log.File(0).set_storage_style(LSS_OVERWRITE);
    log.File(0).set_sort_style(c.style);
    // The start and stop lines are of none of these kinds, and overwriting adds no separators, so
    // the file holds just the four texts.
    log.File(0).set_save_in_logfile({LK_INFO, LK_ERROR, LK_WARNING});
    log.Start();
    log.AddLog(LK_INFO, "b");
    log.AddLog(LK_ERROR, "a");
    log.AddLog(LK_WARNING, "c");
    log.AddLog(LK_HINT, "not in this file");
    log.AddLog(LK_INFO, "s");
    log.Stop();
    QStringList texts;
    for (const QString& line : ReadLogLines(folder / "Fenwix.log")) texts << TextOf(line);
    EXPECT_EQ(texts, c.texts) << int(c.style);
  }
}

TEST(LogFile, FullNames) {
  TCustomLog log;
  TLogFile& file = log.AddFile();
  // A log comes with two files, so the first one added is the third.
  EXPECT_EQ(file.name(), "logfile3");
  // A file name equal to the file's own name is kept as empty, and the full name then falls back
  // to that name plus .log in the default folder.
  file.set_filename("logfile3");
  EXPECT_EQ(file.filename(), "");
  EXPECT_TRUE(file.FqFileName().endsWith("/log/logfile3.log")) << file.FqFileName().toStdString();
  // The dot in a.b belongs to the folder and must not be taken for the start of an extension.
  file.SetFqFileName("/var/tmp/a.b/crash");
  EXPECT_EQ(file.location(), SP_ABSOLUTE);
  EXPECT_EQ(file.path(), "/var/tmp/a.b/");
  EXPECT_EQ(file.filename(), "crash");
  // The crash trigger puts the process id before the extension, or at the end of a name that has
  // none.
  file.set_trigger(LST_CRASH_LOG_FILE);
  const QString pid = QString::number(getpid());
  EXPECT_EQ(file.FqFileName(), "/var/tmp/a.b/crash_PID" + pid);
  file.set_filename("Kestory_Crash.log");
  EXPECT_EQ(file.FqFileName(), "/var/tmp/a.b/Kestory_Crash_PID" + pid + ".log");
  // The default files: main.log, and crash.log with the process id, in the per-user folder.
  EXPECT_TRUE(log.File(0).FqFileName().endsWith("/log/main.log"));
  EXPECT_TRUE(log.File(1).FqFileName().endsWith("/log/crash_PID" + pid + ".log"));
}

TEST(LogFile, CrashCheckFindsEarlierCrashLogsOnce) {
  const fs::path folder = fenwix::test::MakeTempDir("check");
  std::vector<std::string> found;
  const auto run = [&] {
    TCustomLog log;
    logtest::UseEngineFiles(log, folder);
    log.SetOnCrashFilePresent([&](TCustomLog*, const QString& name, TLogFile& file) {
      EXPECT_EQ(&file, &log.File(1));
      found.push_back(name.toStdString());
    });
    log.Start();
    log.Stop();
    log.Start();  // checked at the first start only
  };
  run();
  EXPECT_TRUE(found.empty());
  // The mutex name is the crash file's path without a process id, its slashes turned into
  // underscores, so the test can take the same mutex as the log.
  const QString mutexName = QString::fromStdString((folder / "Kestory_Crash.log").string()).replace('/', '_');
  // The check made the mutex and gave it up with the log.
  bool exists = true;
  // The flag starts as true, so false has to come from Create: nobody held the mutex any more. The
  // test now holds it for the next run.
  auto mutex = fenwix::platform::NamedMutex::Create(mutexName, false, &exists);
  EXPECT_FALSE(exists);

  fenwix::test::WriteFile(folder / "Kestory_Crash_PID999999.log", "\xEF\xBB\xBF");
  run();  // another holder of the mutex: that process is running, no crash
  EXPECT_TRUE(found.empty());
  // With the mutex released, the same file counts as left by a crash.
  mutex.reset();
  run();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (folder / "Kestory_Crash_PID999999.log").string());
}

TEST(LogFile, CrashLogHoldsTheSessionWhileItRuns) {
  const fs::path folder = fenwix::test::MakeTempDir("crashrun");
  TCustomLog log;
  logtest::UseEngineFiles(log, folder);
  log.Start();
  const std::string crash = logtest::CrashFileOf(folder, getpid());
  ASSERT_TRUE(fs::exists(crash));  // from the start line on
  log.AddLog(LK_INFO, "one");
  log.AddLog(LK_DBG_1, "debug");
  log.AddLog(LK_ERROR, "two");
  bool wellFormed = false;
  // Read while the log still runs, so a line has to be in the file once AddLog returns. The debug
  // line is left out, which leaves start, one and two, oldest first.
  const QStringList lines = ReadLogLines(crash, &wellFormed);
  EXPECT_TRUE(wellFormed);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(IsStart(lines[0]));
  EXPECT_EQ(TextOf(lines[2]), "two");
  log.Stop();
  EXPECT_FALSE(fs::exists(crash));
  log.Start();  // a new session has a new crash log
  EXPECT_EQ(ReadLogLines(crash).size(), 1);
}

// The child logs, tells the parent it has, then waits to be killed.
FENWIX_CHILD_ROLE(log_and_wait) {
  TCustomLog log;
  logtest::UseEngineFiles(log, args.at(0));
  log.Start();
  log.AddLog(LK_WARNING, "before the end");
  log.AddLog(LK_DBG_2, "debug line");
  auto ready = fenwix::platform::NamedEvent::Create(QString::fromStdString(args.at(1)), true, false);
  // Set after both AddLog calls, so the parent does not kill the child before its lines are
  // written.
  ready->Set();
  // Nobody sets this event, so the process stays alive with its log unstopped until it is killed.
  auto never = fenwix::platform::NamedEvent::Create(QString::fromStdString(args.at(1)) + "-never", true, false);
  never->Wait(fenwix::platform::INFINITE);
  return 0;
}

FENWIX_CHILD_ROLE(log_and_end) {
  RunSession(args.at(0), "child", 2);
  return 0;
}

FENWIX_CHILD_ROLE(log_and_trap) {
  // A core limit of zero keeps the trap from leaving a core dump.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  TCustomLog log;
  logtest::UseEngineFiles(log, args.at(0));
  log.Start();
  log.AddLog(LK_INFO, "about to fail");
  // The process ends here with the log running, so neither Stop nor the destructor gets to remove
  // the crash log.
  __builtin_trap();
}

TEST(LogFile, CrashLogRemainsAfterAKilledProcess) {
  const fs::path folder = fenwix::test::MakeTempDir("killed");
  const std::string eventName = "fenwix-log-test-" + std::to_string(getpid());
  // Made before the child starts; the child reaches the same event through the name passed to it.
  auto ready = fenwix::platform::NamedEvent::Create(QString::fromStdString(eventName), true, false);
  auto child = fenwix::test::StartChild("log_and_wait", {folder.string(), eventName});
  const int pid = child.pid();
  ASSERT_TRUE(fenwix::platform::WaitSucceeded(ready->Wait(60000)));
  child.Kill();
  const QStringList lines = ReadLogLines(logtest::CrashFileOf(folder, pid));
  // The start line and the warning; the debug line is not kept in the crash log.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(IsStart(lines[0]));
  EXPECT_TRUE(lines[0].contains("PID " + QString::number(pid) + "*"));
  EXPECT_EQ(lines[1].section('\t', 1), "Warning     \tbefore the end");
  // The killed session never reached its save at Stop, so the crash log is the only record of it.
  EXPECT_FALSE(fs::exists(folder / "Fenwix.log"));
}

TEST(LogFile, CrashLogGoesAfterACleanExit) {
  const fs::path folder = fenwix::test::MakeTempDir("clean");
  auto child = fenwix::test::StartChild("log_and_end", {folder.string()});
  const int pid = child.pid();
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_FALSE(fs::exists(logtest::CrashFileOf(folder, pid)));
  EXPECT_EQ(ReadLogLines(folder / "Fenwix.log").size(), 6);
}

TEST(LogFile, FatalSignalIsNamedInTheCrashLog) {
  const fs::path folder = fenwix::test::MakeTempDir("signal");
  auto child = fenwix::test::StartChild("log_and_trap", {folder.string()});
  const int pid = child.pid();
  EXPECT_NE(child.Wait(), 0);
  const QStringList lines = ReadLogLines(logtest::CrashFileOf(folder, pid));
  // The start line and the logged text come first, then one line naming the signal and one
  // describing it as an exception. More lines may follow.
  ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
  EXPECT_EQ(TextOf(lines[1]), "about to fail");
  EXPECT_EQ(lines[2].section('\t', 1), "Critical    \tFatal signal 4 (SIGILL)");
  EXPECT_TRUE(
      QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\tError       \tContinuable external exception "
                         "0xC000001D \\[ILLEGAL INSTRUCTION\\] raised at address 0x[0-9A-F]{8,}$")
          .match(lines[3])
          .hasMatch())
      << lines[3].toStdString();
}

TEST(LogFile, ProgramsClosingTogetherKeepEverySession) {
  const fs::path folder = fenwix::test::MakeTempDir("together");
  std::vector<fenwix::test::Child> children;
  children.reserve(4);
  // All four are started before the first Wait, so their saves can overlap. Each has to keep the
  // blocks the others wrote; a lost one would leave fewer than 4 * 6 = 24 lines and fewer than 4
  // starts.
  for (int i = 0; i < 4; ++i) children.push_back(fenwix::test::StartChild("log_and_end", {folder.string()}));
  for (auto& child : children) EXPECT_EQ(child.Wait(), 0);
  const QStringList lines = ReadLogLines(folder / "Fenwix.log");
  EXPECT_EQ(lines.size(), 4 * 6);
  int starts = 0;
  for (const QString& line : lines) starts += IsStart(line) ? 1 : 0;
  EXPECT_EQ(starts, 4);
}

}  // namespace
