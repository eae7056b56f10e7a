#pragma once
// TLongOp: a drive operation started with the immediate bit and then polled on a
// main-thread timer until the drive reports it done. It raises start, progress and
// completion events, decides success, failure or time-out, can make its caller wait
// (pumping events), and learns per drive and medium how long the operation takes so
// that the next estimate of the remaining time is better.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drive/write/LongOpScheduler.h"
#include "foundation/system/DateTime.h"

class TAbstractDevice;
class ILongOpTimer;

using TNotifyEvent = std::function<void(void* Sender)>;
// Elapsed and remaining in days; Progress 0-65535 (65535 = done).
using TLongOpProgressEvent =
    std::function<void(void* Sender, TDateTime Elapsed, TDateTime remaining, uint16_t Progress)>;
using TSuccessNotifyEvent = std::function<void(void* Sender, bool success)>;

class TLongOp {
 public:
  explicit TLongOp(TAbstractDevice* aDevice);
  virtual ~TLongOp();
  TLongOp(const TLongOp&) = delete;
  TLongOp& operator=(const TLongOp&) = delete;

  TAbstractDevice* Device() const { return FDevice; }
  void SetDevice(TAbstractDevice* d) { FDevice = d; }

  bool Synchronous = false;
  bool QuickOp = false;
  uint32_t CompletionTimeOutMs = 180000;
  std::string OpName = "LongOp";
  TLongOpProgressEvent OnProgress;
  TNotifyEvent OnCompleted;
  TNotifyEvent OnStart;

  bool InProgress() const { return FInProgress; }
  bool Success() const { return FSuccess; }
  const std::string& ErrorText() const { return FErrorText; }
  // Days since the start; frozen at completion.
  TDateTime Elapsed() const;
  TDateTime EstimatedTime() const { return FEstimatedDays; }
  bool IsTimedOut() const;
  // Failed because the drive stayed busy too long, not because it refused.
  bool Stalled() const { return !FInProgress && !FSuccess && !FFailureText.empty(); }
  // The key of the learned duration for the inserted medium.
  std::string BuildUid();
  // Records a success without running (nothing needed doing).
  void MarkSucceeded();

 protected:
  // Slot 0: marks the operation running and starts the poll timer (polls wait for
  // SetPollDelay).
  virtual void Start();
  // Slot 1: one look at the drive.
  virtual void PollStep() = 0;
  // Slot 2.
  virtual void Complete(bool success);
  // Slot 3: with Synchronous, pumps events until the completion; true when it came.
  virtual bool WaitForCompletion();

  // Polls begin delayMs from now.
  void SetPollDelay(int64_t delayMs);
  // Polls begin at once, then 10 ms apart, the gap doubling to a second: a short
  // operation ends soon after the drive finishes, a long one is not polled more than
  // needed.
  void PollWithBackoff();
  // Builds the uid and loads the estimate (or the default one).
  void LoadEstimate();
  // Stores the measured duration unless a larger one is stored.
  void StoreDuration();
  // Progress from fixed-format sense (sense-key specific bytes), else from the estimate;
  // what is shown never goes back.
  void ReportProgressFromSense(const uint8_t* sense);
  // A busy answer of the drive: reports its progress and fails the operation once it
  // has stalled (no advance of the drive's progress for 10 minutes; without a progress
  // field, three times the learned duration and at least 10 minutes). False then.
  bool TrackProgress(const uint8_t* sense);
  // Fails with the sense the poll received: a readiness test of the information read
  // may have replaced the drive's own since.
  void FailWithSense(const uint8_t* sense);
  // A medium or hardware error the drive gave any command of the poll (such as the
  // readiness test after a busy answer): the operation's deferred failure. Fails then.
  bool FailedOnDeferredError();
  // Stops polling (the operation stays in progress).
  void StopTimer();
  // Raises OnProgress with the fields as they are.
  void RaiseProgress(TDateTime remaining, uint16_t progress);
  // Sends a no-data command block; false when refused.
  bool SendImmediate(uint8_t* cdb);
  int64_t StartMs() const { return FStartMs; }
  int64_t ElapsedMs() const;

  int PollIntervalMs = 800;
  float QuickDefaultTime = 31680.0f;
  float NormalDefaultTime = 813120.0f;
  bool FSuccess = false;
  std::string FErrorText;
  // When set, a failed completion reports this instead of the drive's sense.
  std::string FFailureText;

 private:
  void Tick();
  // Stops with the drive's busy sense and the reason.
  void FailStalled(const uint8_t* sense, const std::string& reason);

  TAbstractDevice* FDevice = nullptr;
  std::unique_ptr<ILongOpTimer> FTimer;
  bool FInProgress = false;
  bool FDone = true;  // the sync event
  int64_t FStartMs = 0;
  int64_t FPollStartMs = 0;
  int FBackoffMs = 0;  // the next gap while backing off; 0: polled every PollIntervalMs
  int FTimerMs = 0;    // the timer's interval now
  int64_t FElapsedMs = 0;
  TDateTime FEstimatedDays = 0;
  int64_t FLearnedMs = 0;  // the estimate as loaded, before it grows
  uint16_t FBestDriveProgress = 0;
  int64_t FLastAdvanceMs = 0;
  uint16_t FShownProgress = 0;
  uint16_t FWriteSpeed = 706;
  std::string FUid;
};

// Days in a millisecond count.
constexpr TDateTime MsToDays(int64_t ms) { return double(ms) / 86400000.0; }
