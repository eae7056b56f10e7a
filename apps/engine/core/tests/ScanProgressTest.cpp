// A scan on its own thread shows its counts in the window through the owner's loop (the
// first step at once, then at its pace) and in the log, and stops once asked; a scan
// that found nothing leaves the window alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "apps/engine/buffer/tests/QueuePoster.h"
#include "apps/engine/core/AnswerWindow.h"
#include "apps/engine/core/ScanProgress.h"
#include "apps/engine/core/tests/StartedLog.h"

namespace {

using namespace std::chrono_literals;

struct ShownWindow : TAnswerWindow {
  QStringList captions, texts;
  void SetStepCaption(const QString& c) override { captions << c; }
  void ShowTimeText(const QString& t) override { texts << t; }
};

// The steps' answers, the scan's thread taking them one by one and then flushing; a stop
// is asked after stopAfter of them, and the window's loop runs only once the scan has
// taken the first.
std::vector<bool> Scan(TScanProgress& progress, const std::vector<std::pair<int, int>>& steps, size_t stopAfter,
                       const ShownWindow& w) {
  QueuePoster poster;
  TSourceScan scan(poster);
  std::atomic<size_t> taken{0};
  std::atomic<bool> stopAsked{false};
  std::vector<bool> answers;
  bool ended = false;
  scan.Start(
      [&](TSourceScan& s) {
        for (const auto& [files, folders] : steps) {
          if (taken == stopAfter)
            while (!stopAsked) std::this_thread::yield();
          answers.push_back(progress.Step(s, files, folders));
          ++taken;
        }
        progress.Flush(s);
        return TScanResult{true, {}, {}};
      },
      [&](int64_t files, int64_t folders) { progress.Show(files, folders); },
      [&](const TScanResult&) { ended = true; });
  while (taken < std::min<size_t>(1, steps.size())) std::this_thread::yield();
  EXPECT_TRUE(w.texts.isEmpty()) << "the window is changed on its own thread only";
  if (stopAfter < steps.size()) {
    while (taken < stopAfter) std::this_thread::yield();
    scan.Stop();
    stopAsked = true;
  }
  EXPECT_TRUE(poster.RunUntil([&] { return ended; }));
  return answers;
}

TEST(ScanProgress, CountsShownAndLoggedUntilStopped) {
  StartedLog log;
  ShownWindow w;
  {
    TScanProgress progress(w, 0ms, 0ms);
    EXPECT_EQ(Scan(progress, {{10, 2}, {20, 3}}, 1, w), (std::vector<bool>{true, false}));
  }
  EXPECT_EQ(w.captions, (QStringList{"Getting files...", ""}));
  EXPECT_EQ(w.texts, (QStringList{"10 files, 2 folders", "20 files, 3 folders", ""}));
  EXPECT_TRUE(log.Has("Getting files: 10 files and 2 folders so far"));
  EXPECT_TRUE(log.Has("Getting files: 20 files and 3 folders so far"));

  ShownWindow paced;
  {
    TScanProgress progress(paced, 1h, 1h);
    EXPECT_EQ(Scan(progress, {{1, 1}, {2, 1}, {3, 1}}, 2, paced), (std::vector<bool>{true, true, false}));
  }
  // The last counts are shown once the steps are over, whatever the pace.
  EXPECT_EQ(paced.texts, (QStringList{"1 files, 1 folders", "3 files, 1 folders", ""}));
  ShownWindow quiet;
  { TScanProgress progress(quiet); }
  EXPECT_TRUE(quiet.captions.isEmpty() && quiet.texts.isEmpty());
}

}  // namespace
