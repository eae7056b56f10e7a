#include "apps/manager/window/AudioPreview.h"

#include <QObject>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "apps/manager/project/ManagerFileEntry.h"
#include "audiosource/source/AudioSourceItem.h"

namespace {

QString TimeText(int64_t microseconds) {
  return QTime(0, 0).addMSecs(int(std::max<int64_t>(0, microseconds) / 1000)).toString(QStringLiteral("hh:mm:ss"));
}

}  // namespace

TAudioPreview::TAudioPreview()
    : FPlayingItem(std::make_unique<TAudioSourceItem>()), FGuard(std::make_unique<QObject>()) {
  FPlayingItem->OnPlaybackStart = [this](TAudioSource&) { PlaybackStart(); };
  FPlayingItem->OnPlaybackProgress = [this](TAudioSource&) { PlaybackProgress(); };
  // The next file starts once the ended one is wholly put away.
  // A file started meanwhile is not ended by the end of the one before.
  FPlayingItem->OnPlaybackEnd = [this](TAudioSource&) {
    QTimer::singleShot(0, FGuard.get(), [this, generation = FGeneration] {
      if (generation == FGeneration) PlaybackEnd();
    });
  };
}

TAudioPreview::~TAudioPreview() {
  FPlayingItem->OnPlaybackStart = FPlayingItem->OnPlaybackProgress = FPlayingItem->OnPlaybackEnd = nullptr;
  FPlayingItem->Stop(true);
}

bool TAudioPreview::PlayEntry(TManagerFileEntry& Entry) {
  FPlayDown = false;
  FPlayingItem->Stop(true);
  return Start(Entry);
}

bool TAudioPreview::Start(TManagerFileEntry& Entry) {
  ++FGeneration;
  FPlayingItem->SetStreamIndex(Entry.AudioStreamIndex());
  if (!FPlayingItem->Load(Entry.OriginalPath(), true) || !FPlayingItem->ContainsAudio()) {
    Changed();
    return false;
  }
  FSeeking = true;
  const bool started = FPlayingItem->Play(false);
  Changed();
  return started;
}

void TAudioPreview::Stop() {
  FPlayDown = false;
  FPlayingItem->Stop(true);
  Changed();
}

void TAudioPreview::PlaybackStart() {
  ShowPosition(0, 0);
  FPlayDown = true;
  FSeeking = false;
  Changed();
}

void TAudioPreview::PlaybackProgress() {
  if (FSeeking) return;
  const int64_t duration = FPlayingItem->Duration();
  const int64_t position = FPlayingItem->PlayBackPosition();
  ShowPosition(duration > 0 ? int(std::clamp<int64_t>(position * kSeekMax / duration, 0, kSeekMax)) : 0, position);
  Changed();
}

void TAudioPreview::PlaybackEnd() {
  if (FLoopDown && FPlayDown && FocusedEntry && EntryAfter) {
    TManagerFileEntry* focused = FocusedEntry();
    if (TManagerFileEntry* next = focused ? EntryAfter(focused) : nullptr) {
      Start(*next);
      return;
    }
  }
  ShowPosition(0, 0);
  FPlayingItem->SetFileName(QString());
  FPlayDown = false;
  FSeeking = false;
  Changed();
}

void TAudioPreview::SeekPressed() { FSeeking = true; }

void TAudioPreview::SeekMoved(double fraction) {
  if (!FSeeking) return;
  fraction = std::clamp(fraction, 0.0, 1.0);
  ShowPosition(int(std::lround(fraction * kSeekMax)), int64_t(fraction * double(FPlayingItem->Duration())));
  Changed();
}

void TAudioPreview::SeekReleased() {
  FSeeking = false;
  if (FPlayDown && FPlayingItem->Playing())
    FPlayingItem->SetPlayBackPosition(std::llround(double(FSeekValue) / kSeekMax * double(FPlayingItem->Duration())));
}

QString TAudioPreview::PlayingFile() const { return FPlayingItem->FileName(); }

void TAudioPreview::ShowPosition(int value, int64_t microseconds) {
  FSeekValue = value;
  FSeekText = TimeText(microseconds);
}

void TAudioPreview::Changed() const {
  if (OnChanged) OnChanged();
}
