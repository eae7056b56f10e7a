// The systemd user units of a work item and the commands that manage them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/schedule/SystemdQuoting.h"
#include "platform/schedule/SystemdTimerBackend.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform::schedule;
namespace fs = std::filesystem;

namespace {

WorkItem Item(const QString& program, const QString& taskFile) {
  WorkItem item;
  item.id = QStringLiteral("01C3F6D4C8E1A2B");
  item.application = program;
  item.arguments = {QStringLiteral("/runtask"), taskFile};
  item.trigger.type = TriggerType::Daily;
  item.trigger.beginDate = QDate(2026, 1, 1);
  item.trigger.startHour = 21;
  return item;
}

struct Recorder {
  std::vector<QStringList> calls;
  CommandRunner Runner() {
    return [this](const QString& program, const QStringList& args) {
      calls.push_back(QStringList{program} + args);
      return CommandResult{0, QString()};
    };
  }
};

}  // namespace

TEST(SystemdQuoting, EveryValueStaysOneWord) {
  EXPECT_EQ(SystemdQuotedWord(QStringLiteral("/a b/c")), "\"/a b/c\"");
  EXPECT_EQ(SystemdQuotedWord(QStringLiteral("x\"y\\z")), "\"x\\\"y\\\\z\"");
  EXPECT_EQ(SystemdQuotedWord(QStringLiteral("50% $HOME")), "\"50%% $$HOME\"");
  EXPECT_EQ(SystemdQuotedWord(QStringLiteral("a\nExecStartPost=/bin/rm")), "\"a\\nExecStartPost=/bin/rm\"");
  EXPECT_EQ(SystemdQuotedWord(QString(QChar(0x1b))), "\"\\x1b\"");
}

// systemd itself reads the unit of a task whose names hold every character that
// could break out of a word: it finds the program and accepts the unit.
TEST(SystemdTimerBackend, SystemdAcceptsUnitsOfHostileNames) {
  if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
    GTEST_SKIP() << "systemd-analyze is not installed";
  const fs::path dir = fenwix::test::MakeTempDir("odd") / "my odd 50% $dir";
  fenwix::test::WriteFile(dir / "Scheduler", "#!/bin/true\n");
  fs::permissions(dir / "Scheduler", fs::perms::owner_all);
  const QString program = QString::fromStdString((dir / "Scheduler").string());
  const WorkItem item = Item(program, QStringLiteral("/home/a/it's \"x\"\n[Install]\nWantedBy=evil.target.bst"));
  const fs::path units = fenwix::test::MakeTempDir("units");
  Recorder rec;
  SystemdTimerBackend backend(QString::fromStdString(units.string()), rec.Runner());
  QString error;
  ASSERT_TRUE(backend.Install(item, error)) << error.toStdString();
  const std::string service = (units / "qel-dravolt-01C3F6D4C8E1A2B.service").string();
  const std::string text = fenwix::test::ReadFile(service);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << "no value adds a line:\n" << text;
  const auto r = fenwix::test::RunTool(
      {"systemd-analyze", "verify", "--man=no", service, (units / "qel-dravolt-01C3F6D4C8E1A2B.timer").string()},
      fenwix::test::ToolOptions().MergeErr());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("evil"), std::string::npos) << r.out;
  EXPECT_FALSE(backend.Install(Item(QStringLiteral("/opt/a\"b/Scheduler"), QStringLiteral("/t/a.bst")), error))
      << "a program path systemd refuses gives no unit";
}

TEST(SystemdTimerBackend, CommandsOfEachOperation) {
  const fs::path units = fenwix::test::MakeTempDir("units");
  Recorder rec;
  SystemdTimerBackend backend(QString::fromStdString(units.string()), rec.Runner());
  WorkItem item = Item(QStringLiteral("/usr/bin/Scheduler"), QStringLiteral("/t/a.bst"));
  QString error;
  ASSERT_TRUE(backend.Install(item, error));
  item.flags |= TASK_FLAG_DISABLED;
  ASSERT_TRUE(backend.Install(item, error));
  ASSERT_TRUE(backend.RunNow(item, error));
  ASSERT_TRUE(backend.Uninstall(item.id, error));
  const QString timer = QStringLiteral("qel-dravolt-01C3F6D4C8E1A2B.timer");
  const std::vector<QStringList> expected = {
      {"systemctl", "--user", "daemon-reload"},
      {"systemctl", "--user", "enable", "--now", timer},
      {"systemctl", "--user", "daemon-reload"},
      {"systemctl", "--user", "disable", "--now", timer},
      {"systemctl", "--user", "start", "--no-block", "qel-dravolt-01C3F6D4C8E1A2B.service"},
      {"systemctl", "--user", "disable", "--now", timer},
      {"systemctl", "--user", "daemon-reload"}};
  EXPECT_EQ(rec.calls, expected);
  EXPECT_TRUE(QDir(QString::fromStdString(units.string())).isEmpty()) << "deleting removes both units";
  EXPECT_TRUE(SystemdTimerBackend::TimerText(item, QDateTime::currentDateTime()).contains("OnCalendar=*-*-* 21:00:00"));
}

TEST(SystemdTimerBackend, ManagerStateAndFailures) {
  QString state = QStringLiteral("offline\n");
  int code = 1;
  SystemdTimerBackend backend(QString::fromStdString(fenwix::test::MakeTempDir("units").string()),
                              [&](const QString&, const QStringList&) {
                                return CommandResult{code, state};
                              });
  EXPECT_FALSE(backend.Running());
  QString error;
  EXPECT_FALSE(backend.Enable(error));
  EXPECT_FALSE(backend.Install(Item("/usr/bin/Scheduler", "/t/a.bst"), error));
  EXPECT_TRUE(error.contains("daemon-reload")) << error.toStdString();
  state = QStringLiteral("degraded\n");
  EXPECT_TRUE(backend.Running());
  WorkItem bad = Item("/usr/bin/Scheduler", "/t/a.bst");
  bad.id = QStringLiteral("x/../../evil");
  code = 0;
  EXPECT_FALSE(backend.Install(bad, error)) << "only a task id names a unit";
}
