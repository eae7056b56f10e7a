// Counting a task's items: the totals, links and dot folders, and only the newest
// count reaching the labels.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "apps/scheduler/core/DumpTasks.h"
#include "apps/scheduler/core/ItemCounter.h"
#include "apps/scheduler/core/tests/SchedulerTestSupport.h"
#include "tests/support/PumpEvents.h"

namespace fs = std::filesystem;
using namespace scheduler_test;

// Expects 2 picked files, 1 picked folder, 7 files and 2 folders in all, and 12 bytes: 5 + 2 for
// "one" and "two" plus five files of one byte under dir. The missing path, the dot folder and both
// links add nothing.
TEST(ItemCounter, CountsFilesAndFolders) {
  const fs::path d = fenwix::test::MakeTempDir("count");
  fenwix::test::WriteFile(d / "one", "12345");
  fenwix::test::WriteFile(d / "two", "12");
  for (const char* f : {"dir/a", "dir/b", "dir/c", "dir/sub/d", "dir/sub/e"}) fenwix::test::WriteFile(d / f, "x");
  fenwix::test::WriteFile(d / "dir/.hidden/f", "ignored");
  // This link leads back to its own ancestor, so a walk that followed folder links would pass
  // through dir again and again.
  fs::create_directory_symlink(d / "dir", d / "dir/sub/loop");
  fs::create_symlink(d / "one", d / "dir/link");
  const TItemCounts c = CountItems({Q(d / "one"), Q(d / "two"), Q(d / "dir"), Q(d / "missing")});
  EXPECT_EQ(c, (TItemCounts{2, 1, 7, 2, 12}));
}

TEST(ItemCounter, OnlyTheNewestCountIsShown) {
  const fs::path d = fenwix::test::MakeTempDir("count");
  for (int i = 0; i < 200; ++i) fenwix::test::WriteFile(d / "big" / std::to_string(i), "x");
  fenwix::test::WriteFile(d / "small", "x");
  // Declared before the counter, because the callback writes to it and must not outlive it.
  std::vector<TItemCounts> shown;
  TItemCounter counter([&](const TItemCounts& c) { shown.push_back(c); });
  // The first count ends and posts its numbers before the second starts; they are
  // delivered after it started, and must not show.
  counter.Start({Q(d / "small")});
  // No events are pumped during this sleep, so the first result can only wait in the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  counter.Start({Q(d / "big")});
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return !shown.empty(); }, 10000));
  // The condition never holds, so this pumps events for the full 200 ms. A late result from the
  // first count would turn up here and break the size check below.
  fenwix::test::PumpUntil([] { return false; }, 200);
  ASSERT_EQ(shown.size(), 1u);
  // 200 can only come from "big", since "small" would give 1.
  EXPECT_EQ(shown[0].TotalFiles, 200);
}

TEST(DumpTasks, Listing) {
  const fenwix::platform::schedule::WorkItemStore store(Q(fenwix::test::MakeTempDir("jobs") / "jobs"));
  EXPECT_EQ(TaskListing(store), "No Qel tasks found\r\n");
  fenwix::platform::schedule::WorkItem item;
  item.id = QStringLiteral("0B7B4E7D0E1A2F3");
  item.application = QStringLiteral("/opt/fenwix/Scheduler");
  item.arguments = {QStringLiteral("/runtask"), QStringLiteral("/t/a.bst")};
  item.trigger.beginDate = QDate(2026, 1, 1);
  QString error;
  ASSERT_TRUE(store.Save(item, error));
  const QStringList lines = TaskListing(store).split(QStringLiteral("\r\n"));
  // Eight lines, each ended by CRLF, split into nine parts, the last one empty.
  ASSERT_EQ(lines.size(), 9);
  EXPECT_EQ(lines[0], "Name:\t\tQel Task#Dravolt#0B7B4E7D0E1A2F3.job");
  EXPECT_EQ(lines[1], "Command Line:\t/opt/fenwix/Scheduler");
  EXPECT_EQ(lines[2], "Parameters:\t/runtask /t/a.bst");
  EXPECT_EQ(lines[3], "Flags:\t\t12800");
  EXPECT_TRUE(lines[4].startsWith("Trigger:\t"));
  EXPECT_EQ(lines[5], "Last Run:\tThe task has not run yet");
  EXPECT_EQ(lines[6], "Disabled:\tno");
  EXPECT_EQ(lines[7], QString(80, '-'));
  EXPECT_EQ(lines[8], "");
}
