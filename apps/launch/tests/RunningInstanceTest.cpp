#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <thread>

#include "apps/launch/RunningInstance.h"
#include "tests/support/PumpEvents.h"

namespace {

const QString kProgram = QStringLiteral("LaunchProbe%1").arg(QCoreApplication::applicationPid());

TEST(RunningInstance, ARaiseRequestReachesTheListeningWindow) {
  EXPECT_FALSE(IsProgramRunning(kProgram));
  int raised = 0;
  auto listener = std::make_unique<TRunningInstanceListener>(kProgram, [&] { ++raised; });
  ASSERT_TRUE(listener->IsListening());

  // The asking side blocks on its answer, so it runs beside the listener's event loop.
  std::atomic<int> answer = -1;
  std::thread asker([&] { answer = RaiseRunningProgram(kProgram) ? 1 : 0; });
  EXPECT_TRUE(fenwix::test::PumpUntil([&] { return answer >= 0; }, 5000));
  asker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(raised, 1);

  // A second window of the same program leaves the first one's socket alone.
  TRunningInstanceListener second(kProgram, [] {});
  EXPECT_FALSE(second.IsListening());

  listener.reset();
  EXPECT_FALSE(IsProgramRunning(kProgram));
  EXPECT_FALSE(RaiseRunningProgram(kProgram));
}

TEST(RunningInstance, AStaleSocketFileIsReplacedAndOddNamesGetNoSocket) {
  const QString path = RunningInstanceSocketPath(kProgram);
  ASSERT_FALSE(path.isEmpty());
  QFile stale(path);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  TRunningInstanceListener listener(kProgram, [] {});
  EXPECT_TRUE(listener.IsListening());

  for (const char* name : {"", "../Manager", "a/b", "Man ager"})
    EXPECT_EQ(RunningInstanceSocketPath(QString::fromLatin1(name)), QString()) << name;
}

}  // namespace
