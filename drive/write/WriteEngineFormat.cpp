// Formatting and erasing through the engine: the choice by profile, the double-density
// preparation and the relay of the operations' events.

#include "drive/mmc/AtipReader.h"
#include "drive/mmc/ModePage5.h"
#include "drive/mmc/Performance.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/write/BlankMedia.h"
#include "drive/write/BlankPlusRW.h"
#include "drive/write/FormatMedia.h"
#include "drive/write/WriteEngine.h"
#include "platform/clock/Clock.h"

namespace {

constexpr uint32_t kDefaultTimeOutMs = 180000;
constexpr uint32_t kBdReTimeOutMs = 300000;

}  // namespace

void TWriteEngine::AttachFormatEvents(TLongOp& op) {
  op.OnStart = OnFormatStart;
  op.OnProgress = OnFormatProgress;
  op.OnCompleted = [this](void* sender) {
    if (OnFormatDone) OnFormatDone(this, static_cast<TLongOp*>(sender)->Success());
  };
}

bool TWriteEngine::NothingToDo(TLongOp& op) {
  op.MarkSucceeded();
  if (OnFormatDone) OnFormatDone(this, true);
  return true;
}

// A synchronous format; the result is its outcome.
bool TWriteEngine::QuickFormat(uint16_t profile, bool hdBurn, uint32_t timeOutMs) {
  TFormatMedia& op = *FFormat;
  op.QuickOp = true;
  op.HdBurn = hdBurn;
  op.Synchronous = true;
  op.CompletionTimeOutMs = timeOutMs;
  AttachFormatEvents(op);
  return op.StartFormat(profile) && !op.InProgress() && op.Success();
}

// The disc answers READ ATIP and the drive the HD-Burn performance query.
bool TWriteEngine::HdBurnAnswered() {
  TATIPReader atip(FDevice);
  if (!atip.ReadPage()) return false;
  TGetPerformance perf(FDevice);
  perf.PerfType = 0x83;
  return perf.ReadPage();
}

bool TWriteEngine::HdBurnPreparation() {
  if (!HdBurnAnswered()) return false;
  TModePage5 page(FDevice);
  if (!page.ReadPage()) return false;
  page.SetHDBurn(true);
  page.SetSessionFormat(0);
  page.SetWriteType(1);
  page.SetMultisession(Multisession ? 3 : 1);
  page.SetTrackMode(4);
  page.SetDataBlockType(8);
  page.SetBurnProof(true);
  if (!page.WritePage()) return false;
  ApplyCdSpeedSetting();
  return true;
}

bool TWriteEngine::Format() {
  const uint16_t profile = Profile();
  const bool sessionOpenOrDone = FLastSessionState == 0 || FLastSessionState == 3;
  switch (profile) {
    case PROFILE_CDR:
    case PROFILE_CDRW:
      if (!(HdBurn && SessionCount == 1)) return NothingToDo(*FFormat);
      return HdBurnPreparation() && QuickFormat(LastProfile, true, kDefaultTimeOutMs);
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL:
    case PROFILE_DVDPLUSRW:
      return sessionOpenOrDone ? QuickFormat(profile, false, kDefaultTimeOutMs) : NothingToDo(*FFormat);
    case PROFILE_BDRE:
      return DiscStatus == TDiscStatus::Empty && sessionOpenOrDone ? QuickFormat(profile, false, kBdReTimeOutMs)
                                                                   : NothingToDo(*FFormat);
    default: return true;
  }
}

// A synchronous BLANK; the result is its outcome.
bool TWriteEngine::Blank(bool QuickOp) {
  TBlankMedia& op = *FBlank;
  op.QuickOp = QuickOp;
  op.Synchronous = true;
  AttachFormatEvents(op);
  return op.StartBlank() && !op.InProgress() && op.Success();
}

bool TWriteEngine::Format(bool QuickOp) {
  const uint16_t profile = Profile();
  const bool sessionOpenOrDone = FLastSessionState == 0 || FLastSessionState == 3;
  const bool hdBurnFirstSession = HdBurn && SessionCount == 1;
  switch (profile) {
    case PROFILE_CDR:
      if (!hdBurnFirstSession) return true;
      return HdBurnPreparation() && QuickFormat(LastProfile, true, kDefaultTimeOutMs);
    case PROFILE_CDRW:
      if (hdBurnFirstSession) return HdBurnPreparation() && QuickFormat(LastProfile, true, kDefaultTimeOutMs);
      // The erase the user agreed to: a written CD-RW takes no write until blanked,
      // whatever state its last session is in.
      return Blank(QuickOp);
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL: return sessionOpenOrDone ? Blank(QuickOp) : true;
    case PROFILE_DVDPLUSRW: {
      TBlankPlusRW& op = *FBlankPlusRW;
      op.QuickOp = QuickOp;
      AttachFormatEvents(op);
      if (!op.StartBlank()) return false;
      // The erase thread owns the drive until it ends: only then may the readiness
      // wait send its commands.
      LongOpScheduler().WaitUntil([&op] { return !op.InProgress(); });
      fenwix::platform::Clock().SleepMs(500);
      FDevice->Ready(5);
      return op.Success();
    }
    case PROFILE_BDRE:
      if (!(DiscStatus == TDiscStatus::Empty && sessionOpenOrDone)) return true;
      return QuickFormat(profile, false, kBdReTimeOutMs);
    default: return true;
  }
}
