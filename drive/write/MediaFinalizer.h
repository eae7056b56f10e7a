#pragma once
// TMediaFinalizer: after the last sector, flushes the cache and closes track, session
// and disc as the medium and the write method need, one long operation started by the
// completion of the one before. One overall progress, a timed report, one completion.
// A step that stalled ends the chain, so that it ends within one step's bound.

#include <QStringList>
#include <memory>
#include <vector>

#include "drive/scsi/Sense.h"
#include "drive/write/LongOp.h"

class TSynchronizeCache;
class TCloseTrack;
class TCloseSession;
class TCloseDisc;

class TMediaFinalizer {
 public:
  explicit TMediaFinalizer(TAbstractDevice* aDevice = nullptr);
  ~TMediaFinalizer();
  TMediaFinalizer(const TMediaFinalizer&) = delete;
  TMediaFinalizer& operator=(const TMediaFinalizer&) = delete;

  // True when the chain started; its end is signalled by OnCompleted.
  bool StartFinalize();

  bool Success() const { return FSuccess; }
  bool InProgress() const { return FInProgress; }
  const QStringList& Report() const { return FReport; }
  // The step that failed (empty when none did), its reason and the drive's sense then.
  const std::string& FailedStep() const { return FFailedStep; }
  const std::string& FailureText() const { return FFailureText; }
  const TSense& FailureSense() const { return FFailureSense; }
  uint32_t Divisor() const { return FDivisor; }

  TAbstractDevice* Device() const { return FDevice; }
  // The setters ignore new values while a finalisation runs.
  void SetDevice(TAbstractDevice* d);
  bool Multisession() const { return FMultisession; }
  void SetMultisession(bool v);
  bool TaoWritingMode() const { return FTaoWritingMode; }
  void SetTaoWritingMode(bool v);
  uint16_t MediaProfile() const { return FMediaProfile; }
  void SetMediaProfile(uint16_t v);

  TLongOpProgressEvent OnProgress;
  TNotifyEvent OnStart;
  TNotifyEvent OnCompleted;

  TSynchronizeCache& Sync() { return *FSync; }
  TCloseTrack& CloseTrack() { return *FCloseTrack; }
  TCloseSession& CloseSession() { return *FCloseSession; }
  TCloseDisc& CloseDisc() { return *FCloseDisc; }

 private:
  enum class TStep { Flush, Track, Session, Disc };
  std::vector<TStep> Chain() const;
  // Starts step FStepNumber; false when its start was refused.
  bool StartStep();
  TLongOp& Op(TStep step);
  void StepCompleted(TLongOp& op);
  void StepProgress(uint16_t p);
  void Finish(bool notify);
  void AddReport(const QString& text);

  TAbstractDevice* FDevice;
  std::unique_ptr<TSynchronizeCache> FSync;
  std::unique_ptr<TCloseTrack> FCloseTrack;
  std::unique_ptr<TCloseSession> FCloseSession;
  std::unique_ptr<TCloseDisc> FCloseDisc;
  bool FSuccess = false;
  bool FInProgress = false;
  bool FMultisession = false;
  bool FTaoWritingMode = false;
  uint16_t FMediaProfile = 0;
  std::vector<TStep> FChain;
  uint32_t FDivisor = 1;
  uint32_t FStepNumber = 0;
  uint32_t FStepBase = 0;
  int64_t FStartMs = 0;
  QStringList FReport;
  std::string FFailedStep;
  std::string FFailureText;
  TSense FFailureSense;
};
