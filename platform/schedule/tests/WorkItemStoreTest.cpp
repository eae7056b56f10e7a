// The work item files: a round trip keeps every value, the folder and files are
// private, and a damaged or foreign-writable item is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "platform/schedule/WorkItemStore.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform::schedule;

namespace {

WorkItem Sample() {
  WorkItem item;
  item.id = QStringLiteral("0123456789ABCDE");
  item.application = QStringLiteral("/opt/my apps/Scheduler");
  item.arguments = {QStringLiteral("/runtask"), QStringLiteral("/home/a/Qel/Dravolt/it's \"50%\" $HOME\nnext=1.bst")};
  item.comment = QStringLiteral("Photos = holiday; [x]");
  item.account = QStringLiteral("host\\ann");
  item.flags = kNewItemFlags | TASK_FLAG_DISABLED;
  item.trigger.type = TriggerType::MonthlyDow;
  item.trigger.beginDate = QDate(2026, 12, 16);
  item.trigger.startHour = 21;
  item.trigger.startMinute = 30;
  item.trigger.whichWeek = kLastWeek;
  item.trigger.daysOfWeek = kSunday;
  item.lastRun = QDateTime(QDate(2026, 12, 1), QTime(21, 30), Qt::UTC);
  item.lastExitCode = 2;
  return item;
}

mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

TEST(WorkItemStore, RoundTripInPrivateFiles) {
  const WorkItemStore store(QString::fromStdString((fenwix::test::MakeTempDir("items") / "jobs").string()));
  QString error;
  ASSERT_TRUE(store.Save(Sample(), error)) << error.toStdString();
  const auto back = store.Load(Sample().id, error);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_EQ(*back, Sample());
  EXPECT_EQ(ModeOf(store.Folder()), 0700u);
  EXPECT_EQ(ModeOf(store.FileOf(Sample().id)), 0600u);
  EXPECT_EQ(store.Ids(), std::vector<QString>{Sample().id});
  ASSERT_TRUE(store.Remove(Sample().id, error));
  EXPECT_FALSE(store.Exists(Sample().id));
  EXPECT_TRUE(store.Remove(Sample().id, error)) << "an item already gone is no failure";
}

TEST(WorkItemStore, Refusals) {
  const WorkItemStore store(QString::fromStdString((fenwix::test::MakeTempDir("items") / "jobs").string()));
  QString error;
  WorkItem bad = Sample();
  bad.id = QStringLiteral("../../x");
  EXPECT_FALSE(store.Save(bad, error)) << "only a task id names a file";
  EXPECT_FALSE(store.Load(bad.id, error));

  ASSERT_TRUE(store.Save(Sample(), error));
  ::chmod(QFile::encodeName(store.FileOf(Sample().id)).constData(), 0622);
  EXPECT_FALSE(store.Load(Sample().id, error)) << "others could have chosen its program";
  EXPECT_TRUE(error.contains("not a private file")) << error.toStdString();

  const QByteArray good = WorkItemStore::Encode(Sample());
  for (const QByteArray& broken :
       {QByteArray(), QByteArray("[Other]\n") + good.mid(11),
        QByteArray(good).replace("TriggerType=4", "TriggerType=9"),
        QByteArray(good).replace("ArgumentCount=2", "ArgumentCount=3"), QByteArray(good).replace("Id=", "Id=x"),
        QByteArray(good).replace("StartTime=21:30", "StartTime=25:00"), good + QByteArray(70000, 'x')}) {
    EXPECT_FALSE(WorkItemStore::Decode(broken, error)) << broken.left(200).toStdString();
  }
}
