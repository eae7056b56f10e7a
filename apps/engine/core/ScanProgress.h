#pragma once
// The progress of a scan of the sources, which may take minutes (a list naming "/").
// The scan runs on a thread of its own (TSourceScan) and calls Step at every entry:
// the counts so far reach the window a few times a second as posted calls, and the log
// at a slower pace; Step answers false once a stop was asked. Show and the destructor
// run on the owner's thread; the window's caption and text are cleared at the end when
// a step was shown.

#include <QElapsedTimer>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>

#include "apps/engine/core/BackgroundWork.h"
#include "apps/engine/core/RunDisplay.h"

class TFileEntry;

// What the sources hold that the run offers a disc kind for: the first VIDEO_TS.IFO,
// index.bdmv, index.bdav, info.bdav and index.bdm of the tree; without any of them (and
// with an audio CD possible), the playing time in microseconds an audio CD would take
// and the files named as media that hold no audio that can be read.
struct TSourceContent {
  std::array<const TFileEntry*, 5> Markers{};
  int64_t AudioMicroseconds = 0;
  int UnreadableMedia = 0;
};

// What a scan ends with: whether it read the sources, or the failure that stopped it.
struct TScanResult {
  bool Scanned = false;
  QString Failure;
  TSourceContent Content;
};
using TSourceScan = TBackgroundWork<TScanResult>;

class TScanProgress {
 public:
  static constexpr std::chrono::milliseconds kShowEvery{200}, kLogEvery{10000};

  explicit TScanProgress(IRunDisplay& Display, std::chrono::milliseconds ShowEvery = kShowEvery,
                         std::chrono::milliseconds LogEvery = kLogEvery);
  ~TScanProgress();
  TScanProgress(const TScanProgress&) = delete;
  TScanProgress& operator=(const TScanProgress&) = delete;
  // The scan's thread.
  bool Step(TSourceScan& Scan, int64_t Files, int64_t Folders);
  // The scan's thread, once its steps are over: the last counts are shown, however soon
  // after those shown before, as the window keeps them while what follows the scan runs.
  void Flush(TSourceScan& Scan);
  // The owner's thread: the counts a step handed over.
  void Show(int64_t Files, int64_t Folders);

 private:
  IRunDisplay& FDisplay;
  const std::chrono::milliseconds FShowEvery, FLogEvery;
  // The scan's thread.
  // FSinceShown starts at the first step shown.
  QElapsedTimer FSinceShown, FSinceLogged;
  int64_t FLastFiles = 0, FLastFolders = 0;
  bool FLastShown = true;
  // The owner's thread.
  bool FShown = false;
};
