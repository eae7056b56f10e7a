// The time estimate during a write, on the process's virtual clock: what the window
// is told, and the average speed of the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "apps/engine/buffer/tests/QueuePoster.h"
#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/AnswerWindow.h"
#include "apps/engine/core/Etr.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/clock/Clock.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::platform::ScopedClock;
using fenwix::platform::VirtualClock;

// The lines of the log that start with prefix.
QStringList LinesStartingWith(const TCustomLog& log, const QString& prefix) {
  QStringList out;
  for (const TLogRecord& r : log.LogEvents().LockList()) {
    const QString text = r.Unlocalised.isEmpty() ? r.localised : r.Unlocalised;
    if (text.startsWith(prefix)) out << text;
  }
  return out;
}

struct TimeWindow : TAnswerWindow {
  QString folder;
  QString timeText, title;
  int64_t progressMax = 0, progress = -1;
  bool AskFolder(QString& f) override {
    f = folder;
    return true;
  }
  void ShowTimeText(const QString& t) override { timeText = t; }
  void SetApplicationTitle(const QString& t) override { title = t; }
  void SetProgress(int64_t, int64_t max, int64_t position) override {
    progressMax = max;
    progress = position;
  }
};

// A write of 4000 sectors into nothing whose writer waits at sector 2000 until let go.
class HeldWrite : public TEngineRun {
 public:
  HeldWrite(TimeWindow& w, QueuePoster& p)
      : TEngineRun(w, p, TCmdLine(QStringList{}), QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")) {
    w.SetRun(*this);
  }
  std::atomic<bool> hold{true};
  using TEngineRun::LogAverageSpeed;
  using TEngineRun::ShowLongOpProgress;

 protected:
  bool ChooseDestination() override { return true; }
  bool CheckProjectSize() override { return true; }
  bool ProcessProject() override {
    Buffer().SetSectorIndexMin(0);
    Buffer().SetSectorIndexMax(4000);
    Buffer().OnWriteSector = [this](TBuffer& b, uint8_t*, int32_t&, int32_t sector, bool&) {
      while (sector >= 2000 && hold && !b.Aborted()) std::this_thread::yield();
    };
    return Buffer().Start(true);
  }
};

struct SpeedCase {
  bool advancedUser;
  const char* timeText;
  const char* averageLine;  // empty: none logged
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << (c.advancedUser ? "advanced" : "plain"); }

class TimeDisplay : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(TimeDisplay, TheWriteShowsItsProgressRemainingTimeAndSpeed) {
  const SpeedCase& c = GetParam();
  TCustomLog log;
  log.Start();
  VirtualClock clock;
  ScopedClock scoped(clock);
  const fs::path dir = fenwix::test::MakeTempDir("folder");
  fenwix::test::WriteFile(dir / "a.txt", "a");
  QueuePoster poster;
  TimeWindow w;
  w.folder = QString::fromStdString(dir.string());
  HeldWrite run(w, poster);
  run.Settings().SetGen_AdvancedUser(c.advancedUser);
  TEtr& etr = run.TimeEstimate();
  // The test polls and shows by hand; the timers stay out of its way.
  etr.SetPollPeriod(3'600'000);
  etr.SetDisplayPeriod(3'600'000);
  etr.SetDVDRatePerSecond();
  run.FirstActivation();
  ASSERT_TRUE(poster.RunUntil([&] { return etr.Started(); }));
  EXPECT_EQ(etr.Max(), 4000);
  EXPECT_EQ(w.timeText, "") << "no estimate before the first poll";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (run.Buffer().WriterPosition() < 2000 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(run.Buffer().WriterPosition(), 2000);

  // 2000 sectors in 20 s, where 1x is 676 sectors per second.
  clock.Advance(20'000);
  etr.Poll();
  etr.Display();
  EXPECT_EQ(w.progress, 2000);
  EXPECT_EQ(w.progressMax, 4000);
  EXPECT_EQ(w.title, "50% - Kestory");
  EXPECT_EQ(w.timeText, c.timeText);

  run.hold = false;
  ASSERT_TRUE(poster.RunUntil([&] { return w.Closed(); }));
  EXPECT_FALSE(etr.Started()) << "the end of the write stops the estimate";
  run.LogAverageSpeed();
  const QStringList average = LinesStartingWith(log, QStringLiteral("Average speed"));
  EXPECT_EQ(average, *c.averageLine ? QStringList{QString::fromLatin1(c.averageLine)} : QStringList{});
}

// The display at the start has no measured speed and does not count; the one at the
// stop counts the last speed again.
INSTANTIATE_TEST_SUITE_P(AdvancedUser, TimeDisplay,
                         ::testing::Values(SpeedCase{true, "20 seconds, Instant speed 0.15x - Avg 0.15x",
                                                     "Average speed 0.15x Reference 1x = 1352.00 kbps"},
                                           SpeedCase{false, "20 seconds", ""}),
                         [](const auto& info) { return std::string(info.param.advancedUser ? "On" : "Off"); });

TEST(TimeDisplayOutsideTheWrite, TheLabelIsClearedAndFinalisingShowsTheDrivesTime) {
  QueuePoster poster;
  TimeWindow w;
  HeldWrite run(w, poster);
  w.timeText = "stale";
  run.TimeEstimate().OnPoll = [](TEtr*, int32_t&) {};
  run.TimeEstimate().Start();
  EXPECT_EQ(w.timeText, "");
  EXPECT_EQ(w.progress, 0);
  run.TimeEstimate().Stop();
  // Finalising: the drive's own progress and remaining time, in days.
  run.ShowLongOpProgress(90.0 / 86400, 32768);
  EXPECT_EQ(w.timeText, "Estimated remaining time: 01:30");
  EXPECT_EQ(w.progress, 32768);
  EXPECT_EQ(w.progressMax, 65535);
}

}  // namespace
