#pragma once
// The preview player of audio CD and MP3 projects, without widgets: which file plays,
// the state of the Play, Stop and Loop buttons, and the seek bar's value and text. The
// player panel shows it; tests drive it directly.

#include <QString>
#include <functional>
#include <memory>

class QObject;
class TAudioSourceItem;
class TManagerFileEntry;

class TAudioPreview {
 public:
  static constexpr int kSeekMax = 65535;

  TAudioPreview();
  ~TAudioPreview();
  TAudioPreview(const TAudioPreview&) = delete;
  TAudioPreview& operator=(const TAudioPreview&) = delete;

  // The file list: its focused file entry, and the file entry after a given one (null
  // for none). The end of a looped preview starts the file after the focused one.
  std::function<TManagerFileEntry*()> FocusedEntry;
  std::function<TManagerFileEntry*(TManagerFileEntry*)> EntryAfter;
  // Something shown changed: buttons, seek bar or the file drawn bold.
  std::function<void()> OnChanged;

  // A double click on a file entry, or Play: the running preview stops, then the entry
  // plays. False when it could not be loaded; the player then stays as it was.
  bool PlayEntry(TManagerFileEntry& Entry);
  void Stop();
  void SetLoop(bool on) { FLoopDown = on; }

  // The seek bar's mouse: pressed, moved to a fraction of its width, released.
  void SeekPressed();
  void SeekMoved(double fraction);
  void SeekReleased();

  bool PlayDown() const { return FPlayDown; }
  bool StopDown() const { return !FPlayDown; }
  bool LoopDown() const { return FLoopDown; }
  bool Seeking() const { return FSeeking; }
  int SeekValue() const { return FSeekValue; }
  const QString& SeekText() const { return FSeekText; }
  // The source of the file playing, empty when none.
  QString PlayingFile() const;
  TAudioSourceItem& Item() { return *FPlayingItem; }

 private:
  bool Start(TManagerFileEntry& Entry);
  void PlaybackStart();
  void PlaybackProgress();
  void PlaybackEnd();
  void ShowPosition(int value, int64_t microseconds);
  void Changed() const;

  std::unique_ptr<TAudioSourceItem> FPlayingItem;
  // Deferred calls die with the preview.
  std::unique_ptr<QObject> FGuard;
  int FGeneration = 0;
  bool FPlayDown = false, FLoopDown = false, FSeeking = false;
  int FSeekValue = 0;
  QString FSeekText = QStringLiteral("00:00:00");
};
