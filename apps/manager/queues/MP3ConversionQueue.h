#pragma once
// What the MP3 conversion view shows and decides, without widgets: every file of an
// MP3 project queued for conversion, each file's status line, and whether the burn may
// go on. The project's progress event is lent to it while a conversion runs and given
// back when it ends.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "apps/manager/project/ProjectTypes.h"

class TFenwixProject;
class TManagerFileEntry;
class TManagerWorkQueues;

class TMP3ConversionQueue {
 public:
  TMP3ConversionQueue(TFenwixProject& Project, TManagerWorkQueues& Queues);
  // A conversion still running is cancelled.
  ~TMP3ConversionQueue();
  TMP3ConversionQueue(const TMP3ConversionQueue&) = delete;
  TMP3ConversionQueue& operator=(const TMP3ConversionQueue&) = delete;

  // Main thread: queues every file of the project; false, with nothing started, when the
  // project has none or the queue takes none. A bit rate other than the last one empties
  // the MP3 folder first.
  bool Start();
  // Main thread: cancels the conversions, waits until none runs, and ends.
  void Cancel();
  // Main thread: ends the conversion (the progress event goes back, browsing resumes).
  void Finish();

  bool Running() const { return FRunning; }
  // The files in the order shown: by status, lower values first.
  const QList<TManagerFileEntry*>& Files() const { return FFiles; }
  // The burn may start only when every file is converted.
  bool AllConverted() const;
  // Why the burn cannot start: the files that failed; empty when none did.
  QString FailureText() const;
  // The line shown for a file in the detailed view.
  static QString StatusText(const TManagerFileEntry& Entry);

  // Main thread: a file's progress changed; the list was re-sorted; every file ended.
  std::function<void(TManagerFileEntry&)> OnEntryProgress;
  std::function<void()> OnSorted;
  std::function<void()> OnDone;

 private:
  void Progress(TManagerBaseEntry* Entry, TGenericProgressOp Operation);
  void CleanTemporaryFolder();

  TFenwixProject& FProject;
  TManagerWorkQueues& FQueues;
  QList<TManagerFileEntry*> FFiles;
  TGenericProgressEvent FLentProgress;
  int FLastConversionBitrate = 0;
  bool FRunning = false, FLent = false;
};
