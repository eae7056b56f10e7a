// The service over the store and a backend: an item that cannot be armed is not kept,
// and a run's end re-arms a calendar of one date.
#include <gtest/gtest.h>

#include "platform/schedule/WorkItemService.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform::schedule;

namespace {

struct CountingBackend : IScheduleBackend {
  int installs = 0;
  bool fail = false;
  QString Name() const override { return QStringLiteral("counting"); }
  bool Running() override { return true; }
  bool Enable(QString&) override { return true; }
  bool Install(const WorkItem&, QString&) override {
    ++installs;
    return !fail;
  }
  bool Uninstall(const QString&, QString&) override { return true; }
  bool RunNow(const WorkItem&, QString&) override { return true; }
};

WorkItem Item(int daysInterval) {
  WorkItem item;
  item.id = QStringLiteral("0123456789ABCDE");
  item.application = QStringLiteral("/opt/fenwix/Scheduler");
  item.trigger.beginDate = QDate(2026, 1, 1);
  item.trigger.daysInterval = daysInterval;
  return item;
}

}  // namespace

TEST(WorkItemService, SaveAndRecordRun) {
  auto owned = std::make_unique<CountingBackend>();
  CountingBackend& backend = *owned;
  WorkItemService service(WorkItemStore(QString::fromStdString((fenwix::test::MakeTempDir("s") / "jobs").string())),
                          std::move(owned));
  QString error;
  backend.fail = true;
  EXPECT_FALSE(service.Save(Item(1), error));
  EXPECT_FALSE(service.Exists(Item(1).id)) << "a new item that cannot be armed is not kept";
  backend.fail = false;
  ASSERT_TRUE(service.Save(Item(1), error));
  backend.fail = true;
  EXPECT_FALSE(service.Save(Item(5), error));
  EXPECT_EQ(service.Load(Item(1).id, error)->trigger.daysInterval, 1) << "the armed item stays as it was";

  backend.fail = false;
  const int before = backend.installs;
  const QDateTime when(QDate(2026, 12, 16), QTime(21, 30), Qt::UTC);
  ASSERT_TRUE(service.RecordRun(Item(1).id, when, 0, {}, error));
  EXPECT_EQ(backend.installs, before) << "a calendar of every day needs no new date";
  ASSERT_TRUE(service.Save(Item(3), error));
  ASSERT_TRUE(service.RecordRun(Item(1).id, when, 0, {}, error));
  EXPECT_EQ(backend.installs, before + 2) << "every third day: the next date is armed after the run";
  EXPECT_EQ(service.Load(Item(1).id, error)->lastRun, when);
}

// A run that failed is no run of the backup: the last run stays, the failure and its
// reason are kept (and survive the store) until a run succeeds.
TEST(WorkItemService, AFailedRunKeepsTheLastRunAndSaysWhy) {
  WorkItemService service(WorkItemStore(QString::fromStdString((fenwix::test::MakeTempDir("f") / "jobs").string())),
                          std::make_unique<CountingBackend>());
  QString error;
  ASSERT_TRUE(service.Save(Item(1), error));
  const QDateTime done(QDate(2026, 12, 15), QTime(21, 30), Qt::UTC), failed = done.addDays(1);
  ASSERT_TRUE(service.RecordRun(Item(1).id, done, 0, {}, error));
  ASSERT_TRUE(service.RecordRun(Item(1).id, failed, 2, QStringLiteral("No media in the selected writer"), error));
  auto item = service.Load(Item(1).id, error);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->lastRun, done);
  EXPECT_EQ(item->lastExitCode, 2);
  EXPECT_EQ(item->lastFailure, failed);
  EXPECT_EQ(item->lastFailureText, QStringLiteral("No media in the selected writer"));
  ASSERT_TRUE(service.RecordRun(Item(1).id, failed.addDays(1), 0, {}, error));
  item = service.Load(Item(1).id, error);
  EXPECT_EQ(item->lastRun, failed.addDays(1));
  EXPECT_FALSE(item->lastFailure.isValid());
  EXPECT_TRUE(item->lastFailureText.isEmpty());
}

// A private home keeps its schedule to itself: the user manager would read timers from
// the real home and run the Scheduler without that home.
TEST(WorkItemService, APrivateHomeIsFiredByItsOwnLoop) {
  const QByteArray saved = qgetenv("FENWIX_HOME");
  const auto managerAnswers = [](const QString&, const QStringList&) {
    return CommandResult{0, QStringLiteral("running")};
  };
  qputenv("FENWIX_HOME", QByteArray::fromStdString(fenwix::test::MakeTempDir("home").string()));
  EXPECT_EQ(WorkItemService::ChooseBackend(QStringLiteral("/opt/fenwix/Scheduler"), managerAnswers)->Name(),
            QStringLiteral("schedule loop"));
  qunsetenv("FENWIX_HOME");
  EXPECT_EQ(WorkItemService::ChooseBackend(QStringLiteral("/opt/fenwix/Scheduler"), managerAnswers)->Name(),
            QStringLiteral("systemd"));
  if (!saved.isNull()) qputenv("FENWIX_HOME", saved);
}
