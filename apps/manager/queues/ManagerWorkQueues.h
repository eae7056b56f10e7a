#pragma once
// The two work queues of the Manager and Tarvex with the shell-information holder,
// made for the project at start-up: the shell-size queue (lowest priority, at most half
// the processors) and the MP3 queue (one worker per processor at most). This is what
// the windows call.

#include "apps/manager/queues/GenericThreadQueuer.h"
#include "apps/manager/queues/ShellInfoHolder.h"

class TFenwixProject;
class TManagerFileEntry;

class TManagerWorkQueues {
 public:
  explicit TManagerWorkQueues(TFenwixProject& Project);
  // The MP3 queue ends first, then the shell-size queue, then the holder.
  ~TManagerWorkQueues();
  TManagerWorkQueues(const TManagerWorkQueues&) = delete;
  TManagerWorkQueues& operator=(const TManagerWorkQueues&) = delete;

  TGenericThreadQueuer& ShellSizeQueue() { return FShellSizeQueue; }
  TGenericThreadQueuer& MP3Queue() { return FMP3Queue; }
  TShellInfoHolder& ShellInfo() { return FShellInfo; }

  // Main thread: status Cs_Waiting and the entry queued; Sc_MP3EntryConversionDone is
  // raised for it when its job ends, Sc_MP3ConversionDone when the queue has none left.
  // False when a cancel is pending.
  bool ThreadedConvertToMP3(TManagerFileEntry& Entry);
  // Main thread: cancels the conversions and waits until none runs.
  void CancelEncoding();
  // Main thread: stops the shell-size jobs and frees every parser, for a new folder.
  void ClearShellInfo();

 private:
  TFenwixProject& FProject;
  TGenericThreadQueuer FShellSizeQueue;
  TShellInfoHolder FShellInfo;
  TGenericThreadQueuer FMP3Queue;
};
