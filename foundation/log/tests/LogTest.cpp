#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "foundation/log/ExceptionRecord.h"
#include "foundation/log/Log.h"
#include "foundation/log/tests/LogTestFiles.h"
#include "platform/base/QelError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::vector<TLogRecord> Records(const TCustomLog& log) {
  const auto list = log.LogEvents().LockList();
  return {list.begin(), list.end()};
}

QStringList Texts(const TCustomLog& log, bool localised = true) {
  QStringList texts;
  for (const TLogRecord& r : Records(log)) texts << (localised ? r.localised : r.Unlocalised);
  return texts;
}

// A started log whose files write into a folder of the test's own.
struct StartedLog {
  explicit StartedLog(bool unlocalised = true) {
    logtest::UseEngineFiles(log, fenwix::test::MakeTempDir("log"));
    if (!unlocalised) {
      log.File(0).set_save_localised(true);
      log.File(1).set_save_localised(true);
    }
    log.Start();
  }
  TCustomLog log;
};

TEST(Log, OneLogPerProcessAndHelpersWithoutOne) {
  AddToLog(LK_INFO, "nobody listens");
  AddToLogFmt(LK_INFO, "%d", {1});
  AddToLogFrom(nullptr, LK_INFO, "x");
  AddToLogFromFmt(nullptr, LK_INFO, "%s", {"y"});
  EXPECT_EQ(TCustomLog::Instance(), nullptr);
  {
    StartedLog started;
    EXPECT_EQ(TCustomLog::Instance(), &started.log);
    try {
      TCustomLog second;
      FAIL() << "a second log was made";
    } catch (const EQelError& e) {
      EXPECT_STREQ(e.what(), "Log component can be only added once per application");
    }
    EXPECT_EQ(TCustomLog::Instance(), &started.log);
    AddToLogFmt(LK_INFO, "value %d", {7});
    EXPECT_EQ(Texts(started.log).last(), "value 7");
  }
  EXPECT_EQ(TCustomLog::Instance(), nullptr);
  AddToLog(LK_INFO, "after the log");
}

TEST(Log, SessionLinesHaveTheirExactForm) {
  StartedLog started;
  TCustomLog& log = started.log;
  log.Stop();
  const auto records = Records(log);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Id, 1u);
  EXPECT_EQ(records[0].Kind, LK_DECORATION);
  EXPECT_EQ(records[0].Source, &log);
  const QString pid = QString::number(getpid());
  const QString stars(20, u'*');
  EXPECT_TRUE(QRegularExpression("^\\*{20} Log session start \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} PID " +
                                 pid + "\\*{20}$")
                  .match(records[0].Unlocalised)
                  .hasMatch())
      << records[0].Unlocalised.toStdString();
  EXPECT_TRUE(QRegularExpression("^\\*{20} Log session stop  \\d{4}-").match(records[1].Unlocalised).hasMatch());
  // The shown form uses the short day-month pattern.
  EXPECT_TRUE(QRegularExpression("^\\*{20} Log session start \\d\\d-\\S+ \\d\\d:\\d\\d:\\d\\d\\.\\d{3} PID " + pid)
                  .match(records[0].localised)
                  .hasMatch())
      << records[0].localised.toStdString();
}

TEST(Log, KindsFilterAndStartState) {
  StartedLog started;
  TCustomLog& log = started.log;
  for (int k = 0; k < LOG_KIND_COUNT; ++k) log.AddLog(static_cast<TLog_Kind>(k), QString("kind %1").arg(k));
  QStringList kept = Texts(log).mid(1);
  ASSERT_EQ(kept.size(), 12);
  EXPECT_EQ(kept.last(), "kind 11");  // LK_DBG_5 is not accepted by default

  log.SetAccept_kinds({LK_ERROR});
  log.AddLog(LK_INFO, "info dropped");
  log.AddLog(LK_ERROR, "%s kept", {"error"});
  log.AddLogComposed(LK_WARNING, "{a}w", {"x"});
  EXPECT_EQ(Texts(log).last(), "error kept");
  EXPECT_TRUE(log.LogContent().Contains(LK_DBG_4));
  EXPECT_FALSE(log.LogContent().Contains(LK_DBG_5));

  log.Stop();
  const auto before = Records(log).size();
  log.AddLog(LK_ERROR, "not started");
  log.AddLog(LK_ERROR, "%d", {1});
  log.AddBoolean("Overburn", true, LK_INFO);  // neither the start nor the kinds hold it back
  const auto records = Records(log);
  ASSERT_EQ(records.size(), before + 1);
  EXPECT_EQ(records.back().Unlocalised, "[x] Overburn");
  EXPECT_EQ(records.back().localised, "[x] Overburn");

  // The debug kinds were kept in memory but no file takes them.
  const QStringList lines = logtest::ReadLogLines(log.File(0).FqFileName().toStdString());
  for (const QString& line : lines) EXPECT_FALSE(line.contains("DEBUG LVL")) << line.toStdString();
  EXPECT_TRUE(lines.filter("kind 7").size() == 1);
}

// A mute drops its own thread's lines only, nested mutes as one, until the last goes.
TEST(Log, MuteDropsItsThreadsLinesOnly) {
  StartedLog started;
  TCustomLog& log = started.log;
  {
    const TLogMute outer;
    {
      const TLogMute inner;
      AddToLog(LK_WARNING, "inner");
    }
    log.AddLog(LK_ERROR, "%s", {"outer"});
    log.AddLogComposed(LK_INFO, "{a}", {"composed"});
    std::thread([] { AddToLog(LK_INFO, "other thread"); }).join();
  }
  AddToLog(LK_INFO, "after");
  EXPECT_EQ(Texts(log).mid(1), (QStringList{"other thread", "after"}));
}

TEST(Log, TextsKeptWhereTheFilesNeedThem) {
  {
    StartedLog localisedOnly(false);
    localisedOnly.log.AddLog(LK_INFO, "size %d", {5});
    localisedOnly.log.AddLogComposed(LK_INFO, "{a,b}{a}-{b}", {"1", "2"});
    localisedOnly.log.AddLog(LK_INFO, "plain");
    const auto records = Records(localisedOnly.log);
    EXPECT_EQ(records[1].localised, "size 5");
    EXPECT_EQ(records[1].Unlocalised, "");
    EXPECT_EQ(records[2].localised, "1-2");
    EXPECT_EQ(records[2].Unlocalised, "");
    EXPECT_EQ(records[3].Unlocalised, "plain");
  }
  StartedLog unlocalised;
  TCustomLog& log = unlocalised.log;
  log.SetOnTranslationRequest([](QObject*, TLog_Kind, QString& text) { text = "<" + text + ">"; });
  log.AddLog(LK_INFO, "size %d", {5});
  log.AddLog(LK_INFO, "bad %d %d", {5});  // one argument short: the pattern stands
  log.AddLog(LK_INFO, "%s", {1});         // the wrong type: the pattern stands
  log.AddBoolean("Verify", false, LK_INFO);
  const auto records = Records(log);
  EXPECT_EQ(records[1].Unlocalised, "size 5");
  EXPECT_EQ(records[1].localised, "<size 5>");
  EXPECT_EQ(records[2].Unlocalised, "bad %d %d");
  EXPECT_EQ(records[3].Unlocalised, "%s");
  EXPECT_EQ(records[4].Unlocalised, "[ ] Verify");
  EXPECT_EQ(records[4].localised, "[ ] <Verify>");
  EXPECT_EQ(log.LastLogEntry(), "[ ] <Verify>");
}

TEST(Log, ExceptionInHandlerDetachesItAndIsLogged) {
  StartedLog started;
  TCustomLog& log = started.log;
  int calls = 0;
  log.SetOnLogAdded([&](QObject*, const TLogRecord&) {
    ++calls;
    throw EQelBadInput("handler broke");
  });
  log.AddLog(LK_INFO, "first");
  log.AddLog(LK_INFO, "second");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(log.HasOnLogAdded());
  const auto records = Records(log);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].Kind, LK_CRITICAL);
  EXPECT_EQ(records[2].localised, "Exception raised during log notification. Message \"handler broke\"");
}

TEST(Log, ClearKeepsIdsAndContent) {
  StartedLog started;
  TCustomLog& log = started.log;
  log.AddLog(LK_WARNING, "w");
  log.Clear();
  EXPECT_TRUE(Records(log).empty());
  log.AddLog(LK_INFO, "i");
  EXPECT_EQ(Records(log).front().Id, 3u);
  EXPECT_TRUE(log.LogContent().Contains(LK_WARNING));
}

FENWIX_CHILD_ROLE(log_command_line) {
  TCustomLog log;
  logtest::UseEngineFiles(log, args.at(0));
  log.Start();
  log.AddCommandLine(true, LK_INFO);
  log.Stop();
  return 0;
}

TEST(Log, CommandLineHidesKeysAndTheirValues) {
  const auto folder = fenwix::test::MakeTempDir("cmd");
  auto child = fenwix::test::StartChild(
      "log_command_line", {folder.string(), "/KEY", "SECRET1", "-burn", "apikey=SECRET2", "/MyKeyFile", "SECRET3",
                           "/datafl=/home/a/list", "-Password", "SECRET4"});
  ASSERT_EQ(child.Wait(), 0);
  const QStringList lines = logtest::ReadLogLines(folder / "Fenwix.log");
  EXPECT_TRUE(lines.filter("SECRET").isEmpty());
  QStringList params;
  for (const QString& line : lines) {
    if (logtest::TextOf(line).startsWith("Paramstr")) params.prepend(logtest::TextOf(line));
  }
  const QStringList expected = {"Paramstr #00 : \"/proc/self/exe\"",
                                "Paramstr #01 : \"" + QString::fromStdString(folder.string()) + "\"",
                                "Paramstr #04 : \"-burn\"", "Paramstr #08 : \"/datafl=/home/a/list\""};
  EXPECT_EQ(params, expected);
}

TEST(Log, ReportLines) {
  StartedLog started;
  TCustomLog& log = started.log;
  log.AddBasicInfo(LK_INFO);
  log.AddMemory(LK_VERBOSE);
  errno = 0;
  log.AddWinError();
  errno = ENOENT;
  log.AddWinError();
  log.AddException(EQelIoError("cannot read"));
  const QStringList texts = Texts(log);
  EXPECT_TRUE(texts.filter(QRegularExpression("^OS : Linux")).size() == 1) << texts.join('\n').toStdString();
  EXPECT_TRUE(texts.filter(QRegularExpression("^ExeName : /.+")).size() == 1);
  EXPECT_TRUE(texts.filter(QRegularExpression("^Version : 5\\.0\\.0")).size() == 1);
  EXPECT_TRUE(texts.filter(QRegularExpression("^User default language   : \\S")).size() == 1);
  EXPECT_TRUE(texts.filter(QRegularExpression("^Total Physical Memory : [\\d.]+ [KMGT]?b\\.$")).size() == 1);
  EXPECT_TRUE(texts.filter(QRegularExpression("^Memory Load  : \\d+%$")).size() == 1);
  EXPECT_TRUE(texts.filter(QRegularExpression("^Available Memory : ")).size() == 1);
  EXPECT_EQ(texts.filter("Windows Error").size(), 1);
  EXPECT_TRUE(texts.contains("Windows Error 0x00000002 - \"" + QString::fromLocal8Bit(strerror(ENOENT)) + "\""));
  EXPECT_EQ(texts.last(), "Exception \"EQelIoError\" : \"cannot read\"");
}

TEST(Log, ExceptionRecordLines) {
  StartedLog started;
  TCustomLog& log = started.log;
  auto inner = std::make_shared<TExceptionRecord>();
  inner->ExceptionCode = 0xC0000094;
  inner->ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  inner->ExceptionAddress = 0x401000;
  TExceptionRecord outer;
  outer.ExceptionCode = 0xC0000005;
  outer.ExceptionAddress = 0x12345678;
  outer.NumberParameters = 2;
  outer.ExceptionInformation[0] = 1;
  outer.ExceptionInformation[1] = 0xdead;
  outer.ExceptionRecord = inner;
  log.AddException(outer);
  QStringList texts = Texts(log).mid(1);
  ASSERT_EQ(texts.size(), 6);
  EXPECT_EQ(texts[0], "Continuable external exception 0xC0000005 [ACCESS VIOLATION] raised at address 0x12345678");
  EXPECT_EQ(texts[1], "Number of parameters 2");
  EXPECT_EQ(texts[2], " 0 - 0x00000001");
  EXPECT_EQ(texts[3], " 1 - 0x0000DEAD");
  EXPECT_TRUE(texts[4].startsWith("Linked to exception record 0x"));
  EXPECT_EQ(texts[5],
            "Non continuable external exception 0xC0000094 [INTEGER DIVIDE BY ZERO] raised at address 0x00401000");
  for (const TLogRecord& r : Records(log)) {
    if (r.Id > 1) {
      EXPECT_EQ(r.Kind, LK_ERROR);
    }
  }
}

TEST(Log, SignalsMapToExceptionCodes) {
  struct Case {
    int signo, code;
    const char* name;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, "ACCESS VIOLATION"},
      {SIGBUS, BUS_ADRALN, "DATATYPE MISALIGNMENT"},
      {SIGBUS, BUS_ADRERR, "IN PAGE ERROR"},
      {SIGILL, ILL_ILLOPC, "ILLEGAL INSTRUCTION"},
      {SIGILL, ILL_PRVOPC, "PRIVILEGED INSTRUCTION"},
      {SIGFPE, FPE_INTDIV, "INTEGER DIVIDE BY ZERO"},
      {SIGFPE, FPE_FLTDIV, "FLOATING POINT DIVIDE BY ZERO"},
      {SIGFPE, FPE_FLTINV, "FLOATING POINT INVALID OPERATION"},
      {SIGTRAP, TRAP_BRKPT, "BREAKPOINT"},
  };
  for (const Case& c : cases) {
    siginfo_t info{};
    info.si_signo = c.signo;
    info.si_code = c.code;
    info.si_addr = reinterpret_cast<void*>(0x1000);
    TExceptionRecord record;
    ExceptionRecordFromSignal(info, nullptr, record);
    EXPECT_STREQ(ExceptionCodeName(record.ExceptionCode), c.name) << c.signo << "/" << c.code;
    const bool memory = c.signo == SIGSEGV || c.signo == SIGBUS;
    EXPECT_EQ(record.NumberParameters, memory ? 2u : 0u);
    if (memory) {
      EXPECT_EQ(record.ExceptionInformation[1], 0x1000u);
    }
  }
  EXPECT_STREQ(ExceptionCodeName(0x12345678), "?");
}

}  // namespace
