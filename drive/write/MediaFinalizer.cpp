/*
 * Ends a recording by running up to four long operations one after another. StartFinalize picks
 * the chain from the media profile and the two mode flags, then starts the first step; from there
 * each completion comes back through StepCompleted, which starts the next step or ends the run.
 * FStepNumber, FStepBase and FDivisor place the running step within the overall progress. A failed
 * step marks the whole run as failed but does not by itself stop the chain.
 */
#include "drive/write/MediaFinalizer.h"

#include <QDateTime>
#include <QTime>
#include <cmath>

#include "drive/mmc/ProfileTables.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/CloseTrack.h"
#include "drive/write/SynchronizeCache.h"
#include "foundation/system/Format.h"
#include "platform/clock/Clock.h"

TMediaFinalizer::TMediaFinalizer(TAbstractDevice* aDevice)
    : FDevice(aDevice),
      FSync(std::make_unique<TSynchronizeCache>(aDevice)),
      FCloseTrack(std::make_unique<TCloseTrack>(aDevice)),
      FCloseSession(std::make_unique<TCloseSession>(aDevice)),
      FCloseDisc(std::make_unique<TCloseDisc>(aDevice)) {
  const std::pair<TLongOp*, const char*> starts[] = {{FSync.get(), "Flushing device cache"},
                                                     {FCloseTrack.get(), "Closing track"},
                                                     {FCloseSession.get(), "Closing session"},
                                                     {FCloseDisc.get(), "Closing disc"}};
  // These two hooks stay for the life of the object, whereas OnCompleted is set anew for the steps
  // of each run. They capture this, which the copy-deleted class allows.
  for (const auto& [op, text] : starts) {
    const QString line = QString::fromLatin1(text);
    op->OnStart = [this, line](void*) { AddReport(line); };
    op->OnProgress = [this](void*, TDateTime, TDateTime, uint16_t p) { StepProgress(p); };
  }
}

TMediaFinalizer::~TMediaFinalizer() = default;

void TMediaFinalizer::SetDevice(TAbstractDevice* d) {
  if (FInProgress) return;
  FDevice = d;
}
void TMediaFinalizer::SetMultisession(bool v) {
  if (!FInProgress) FMultisession = v;
}
void TMediaFinalizer::SetTaoWritingMode(bool v) {
  if (!FInProgress) FTaoWritingMode = v;
}
void TMediaFinalizer::SetMediaProfile(uint16_t v) {
  if (!FInProgress) FMediaProfile = v;
}

void TMediaFinalizer::AddReport(const QString& text) {
  if (text.isEmpty()) return;
  const QTime t = QTime::currentTime();
  FReport << SafeFormat("FINALISATION [%s]: %s",
                        {SafeFormat("%2d%s%.2d%s%.2d", {t.hour(), ":", t.minute(), ":", t.second()}), text});
}

// The order matters: flush first, then track, session, disc. A CD-R written track-at-once without
// multisession gets all four steps; written disc-at-once with multisession it gets flush and
// session. An unlisted profile gives an empty chain, which StartFinalize treats as a failed run.
std::vector<TMediaFinalizer::TStep> TMediaFinalizer::Chain() const {
  using S = TStep;
  const bool tao = FTaoWritingMode, ms = FMultisession;
  std::vector<S> taoClose =
      ms ? std::vector<S>{S::Flush, S::Track, S::Session} : std::vector<S>{S::Flush, S::Track, S::Session, S::Disc};
  const std::vector<S> daoClose = {S::Flush, ms ? S::Session : S::Disc};
  switch (FMediaProfile) {
    case PROFILE_CDR:
    case PROFILE_HDBURN_CDR:
    case PROFILE_HDBURN_CDRW: return tao ? taoClose : daoClose;
    // In track-at-once mode a CD-RW skips the disc step whether or not multisession is set.
    case PROFILE_CDRW: return tao ? std::vector<S>{S::Flush, S::Track, S::Session} : daoClose;
    case PROFILE_DVDR:
    case PROFILE_DVDR_DL_SEQUENTIAL: return tao ? taoClose : std::vector<S>{S::Flush};
    case PROFILE_DVDRAM:
    case PROFILE_BDRE:
    case PROFILE_HDDVDRAM: return {S::Flush};
    case PROFILE_DVDRW_SEQUENTIAL:
      // A sequential DVD-RW left appendable has its session closed, not the disc.
      return ms ? std::vector<S>{S::Flush, S::Track, S::Session}
                : std::vector<S>{S::Flush, S::Track, S::Session, S::Disc};
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_HDDVDRW:
    case PROFILE_HDDVDRW_DL: return {S::Flush, S::Track, S::Session, S::Disc};
    case PROFILE_DVDPLUSRW: return {S::Flush, S::Disc};
    case PROFILE_DVDPLUSR:
    case PROFILE_DVDPLUSR_DL: return {S::Flush, S::Track, ms ? S::Session : S::Disc};
    case PROFILE_BDR_SEQUENTIAL:
    case PROFILE_BDR_RANDOM:
    case PROFILE_HDDVDR:
    case PROFILE_HDDVDR_DL: return taoClose;
    default: return {};
  }
}

TLongOp& TMediaFinalizer::Op(TStep step) {
  switch (step) {
    case TStep::Flush: return *FSync;
    case TStep::Track: return *FCloseTrack;
    case TStep::Session: return *FCloseSession;
    case TStep::Disc: return *FCloseDisc;
  }
  return *FSync;
}

bool TMediaFinalizer::StartFinalize() {
  if (FInProgress) return false;
  FReport.clear();
  if (!FDevice) {
    AddReport("No selected device");
    return false;
  }
  for (TLongOp* op : {static_cast<TLongOp*>(FSync.get()), static_cast<TLongOp*>(FCloseTrack.get()),
                      static_cast<TLongOp*>(FCloseSession.get()), static_cast<TLongOp*>(FCloseDisc.get())}) {
    op->SetDevice(FDevice);
    op->OnCompleted = nullptr;
  }
  FStartMs = fenwix::platform::Clock().NowMs();
  FStepBase = 0;
  FStepNumber = 0;
  FSuccess = true;
  FFailedStep.clear();
  FFailureText.clear();
  FFailureSense = {};
  AddReport("finalisation started");
  // Set before OnStart, so the setters already ignore changes made by that handler and the chain
  // built next matches the settings the run began with.
  FInProgress = true;
  if (OnStart) OnStart(this);

  FChain = Chain();
  if (FChain.empty()) {
    // No chain for this medium: the run ends here, failed. A false result is the
    // caller's only signal, so no OnCompleted follows it.
    FSuccess = false;
    // The final report line and a full progress event are still produced; just the completion
    // event is held back.
    Finish(false);
    return false;
  }
  // Has to be set before the first step starts, because StepProgress divides by it.
  FDivisor = uint32_t(FChain.size());
  for (TStep step : FChain)
    Op(step).OnCompleted = [this](void* sender) { StepCompleted(*static_cast<TLongOp*>(sender)); };
  // A refused first step completes at once and its completion carries the chain on;
  // the run's end is then reported by OnCompleted, once, so the start counts as made.
  StartStep();
  return true;
}

bool TMediaFinalizer::StartStep() {
  switch (FChain[FStepNumber]) {
    case TStep::Flush: return FSync->StartSync();
    case TStep::Track: return FCloseTrack->StartCloseTrack(FMediaProfile);
    case TStep::Session: return FCloseSession->StartCloseSession(FMediaProfile);
    case TStep::Disc: return FCloseDisc->StartCloseDisc(FMediaProfile);
  }
  return false;
}

void TMediaFinalizer::StepCompleted(TLongOp& op) {
  // The operations can be reached through the accessors, so a completion may arrive outside a run;
  // it must not move the chain.
  if (!FInProgress) return;
  if (op.Success()) {
    AddReport(SafeFormat("%s - Completed with success", {op.OpName}));
  } else {
    if (FSuccess) {
      // The first failure is the one to report: a later step may clear the drive's sense.
      FFailedStep = op.OpName;
      FFailureText = op.ErrorText();
      if (FDevice) FFailureSense = FDevice->Sense();
    }
    FSuccess = false;
    AddReport(SafeFormat("%s - Completed with warning \"%s\"", {op.OpName, op.ErrorText()}));
  }
  // A refused step lets the next one try (closing the session closes the track too); a
  // drive still busy past the bound would only keep the next one waiting as long.
  if (!op.Stalled() && FStepNumber + 1 < FChain.size()) {
    ++FStepNumber;
    // Integer division of the full scale: with four steps the bases are 0, 16383, 32767 and 49151.
    FStepBase = FStepNumber * 65535 / FDivisor;
    // A step refused at once completes inside this call, so StepCompleted can nest and the whole
    // run may be over when it returns. Nothing placed after it may count on the step fields.
    StartStep();
  } else {
    Finish(true);
  }
}

void TMediaFinalizer::StepProgress(uint16_t p) {
  if (!FInProgress || !OnProgress) return;
  // The step's own progress is scaled to its share and added to the base. In the second of four
  // steps, p = 32768 gives 8192 + 16383 = 24575; after 60 s elapsed the remaining time is (65535 /
  // 24575 - 1) × 60, about 100 s. At x = 0 there is no rate to go by, so 0 is reported.
  const double x = double(p) / FDivisor + FStepBase;
  const TDateTime elapsed = MsToDays(fenwix::platform::Clock().NowMs() - FStartMs);
  const TDateTime remaining = x != 0 ? (65535.0 / x - 1) * elapsed : 0;
  OnProgress(this, elapsed, remaining, uint16_t(std::lround(std::min(x, 65535.0))));
}

void TMediaFinalizer::Finish(bool notify) {
  AddReport("Finalisation complete");
  if (OnProgress) OnProgress(this, MsToDays(fenwix::platform::Clock().NowMs() - FStartMs), 0, 65535);
  // Cleared after the last progress event but before OnCompleted, so the completion handler can
  // change settings or start another finalisation.
  FInProgress = false;
  if (notify && OnCompleted) OnCompleted(this);
}
