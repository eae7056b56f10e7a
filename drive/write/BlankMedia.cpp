#include "drive/write/BlankMedia.h"

#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/ProfileList.h"
#include "drive/scsi/AbstractDevice.h"

namespace {

bool LongOpSense(const uint8_t* sense, bool formatToo) {
  const uint8_t key = sense[2] & 0x0F, asc = sense[12], ascq = sense[13];
  return key == 2 && asc == 0x04 && (ascq == 0x07 || ascq == 0x08 || (formatToo && ascq == 0x04));
}

}  // namespace

TBlankMedia::TBlankMedia(TAbstractDevice* aDevice) : TLongOp(aDevice) { OpName = "Erase media"; }

bool TBlankMedia::StartBlank() {
  if (InProgress()) return true;
  TAbstractDevice* dev = Device();
  if (!dev) return false;
  uint8_t sense[kSenseBufferSize] = {};
  if (!dev->Ready(0, sense)) {
    if (LongOpSense(sense, false)) {  // an erase already runs: follow it
      Start();
      SetPollDelay(2000);
      return WaitForCompletion();
    }
    FErrorText = dev->GetSenseDetails();
    return false;
  }
  // BLANK, immediate: whole disc (0) or minimal (1).
  uint8_t cdb[16] = {0xA1, uint8_t(QuickOp ? 0x11 : 0x10)};
  LoadEstimate();
  Start();
  if (!dev->FastSendCommand(cdb, int(CompletionTimeOutMs), false, nullptr, 0, nullptr)) {
    Complete(false);
    return false;
  }
  SetPollDelay(2000);
  return WaitForCompletion();
}

void TBlankMedia::PollStep() {
  uint8_t sense[kSenseBufferSize] = {};
  if (Device()->Ready(0, sense)) {
    StoreDuration();
    Complete(true);
  } else if (LongOpSense(sense, true)) {
    TrackProgress(sense);
  } else if (IsTimedOut()) {
    Complete(false);
  }
}

bool TBlankMedia::CanBlank() {
  if (!Device()) return false;
  TProfileList config(Device());
  if (config.ReadPage()) {
    switch (config.CurrentProfile()) {
      case PROFILE_CDRW:
      case PROFILE_DVDRAM:
      case PROFILE_DVDRW_RESTRICTED:
      case PROFILE_DVDRW_SEQUENTIAL:
      case PROFILE_DVDPLUSRW:
      case PROFILE_DDCDRW: return true;
      default: return false;
    }
  }
  TDiscInformation disc(Device());
  return disc.ReadPage() && disc.Erasable();
}

bool TBlankMedia::IsBlank() {
  if (!Device()) return true;
  TDiscInformation disc(Device());
  return !disc.ReadPage() || disc.DiscStatus() == TDiscStatus::Empty;
}
