// The task list opens in the middle of the screen, placed before it is shown, so that a
// message shown as it opens is centred on where the window really is.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

#include "apps/scheduler/core/tests/SchedulerTestSupport.h"
#include "apps/scheduler/window/FrmMain.h"

using namespace fenwix::platform::schedule;
using namespace scheduler_test;

TEST(FrmMainPlacement, TheListIsCentredBeforeItIsShown) {
  std::vector<std::string> log;
  WorkItemService service(WorkItemStore(Q(fenwix::test::MakeTempDir("jobs") / "jobs")),
                          std::make_unique<FakeBackend>(&log));
  FakeWriters writers;
  TFrmMain form(service, writers, QStringLiteral("/opt/fenwix/Scheduler"));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_GT(screen.width(), form.width());
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 1);
}
