#include "drive/write/CloseTrack.h"

#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/scsi/AbstractDevice.h"

namespace {

bool OneOf(uint16_t v, std::initializer_list<uint16_t> set) {
  for (uint16_t s : set)
    if (s == v) return true;
  return false;
}

// Profiles whose tracks and sessions are closed by command.
bool ClosedByCommand(uint16_t p) {
  return OneOf(p, {PROFILE_CDR, PROFILE_CDRW, PROFILE_DVDR, PROFILE_DVDRW_RESTRICTED, PROFILE_DVDRW_SEQUENTIAL,
                   PROFILE_DVDR_DL_SEQUENTIAL, PROFILE_DVDR_DL_JUMP, PROFILE_DVDPLUSR, PROFILE_DDCDR, PROFILE_DDCDRW,
                   PROFILE_DVDPLUSR_DL, PROFILE_BDR_SEQUENTIAL, PROFILE_BDR_RANDOM, PROFILE_BDRE, PROFILE_HDDVDR,
                   PROFILE_HDDVDR_DL, PROFILE_HDBURN_CDR, PROFILE_HDBURN_CDRW});
}

// Overwritable media that have nothing to close.
bool NothingToClose(uint16_t p) {
  return OneOf(p, {PROFILE_DVDPLUSRW, PROFILE_DVDPLUSRW_DL, PROFILE_HDDVDRW, PROFILE_HDDVDRW_DL});
}

}  // namespace

TCloseTrack::TCloseTrack(TAbstractDevice* aDevice) : TLongOp(aDevice) {
  OpName = "Close track";
  NormalDefaultTime = 5280.0f;
}

TCloseSession::TCloseSession(TAbstractDevice* aDevice) : TCloseTrack(aDevice) {
  OpName = "Close session";
  NormalDefaultTime = 10560.0f;
}

TCloseDisc::TCloseDisc(TAbstractDevice* aDevice) : TCloseTrack(aDevice) {
  OpName = "Close disc";
  NormalDefaultTime = 21120.0f;
}

uint16_t TCloseTrack::TrackToClose() {
  TDiscInformation disc(Device());
  if (!disc.ReadPage()) return 1;
  const uint16_t number = disc.LastTrackNumberInLastSession();
  TTrackInformation track(Device());
  track.AddressOrNumberType = 1;
  track.LBAOrTrackNumber = number;
  track.Open = true;
  if (!track.ReadPage()) return number;
  return track.Blank() ? uint16_t(number - 1) : number;
}

bool TCloseTrack::StartClose(TCloseAction action, uint8_t function, uint16_t track) {
  if (InProgress()) return true;
  LoadEstimate();
  Start();
  if (action == TCloseAction::AtOnce) {
    Complete(true);
    return true;
  }
  if (action == TCloseAction::Fail) {
    Complete(false);
    return false;
  }
  // CLOSE TRACK/SESSION, immediate; bytes 4-5 the track number.
  uint8_t cdb[16] = {0x5B, 0x01, function, 0, uint8_t(track >> 8), uint8_t(track)};
  if (!SendImmediate(cdb)) {
    Complete(false);
    return false;
  }
  PollWithBackoff();
  return WaitForCompletion();
}

bool TCloseTrack::StartCloseTrack(uint16_t aProfile) {
  if (InProgress()) return true;
  if (NothingToClose(aProfile)) return StartClose(TCloseAction::AtOnce, 1, 0);
  if (!ClosedByCommand(aProfile)) return StartClose(TCloseAction::Fail, 1, 0);
  return StartClose(TCloseAction::Send, 1, TrackToClose());
}

bool TCloseTrack::StartCloseTrack(uint16_t aProfile, uint16_t aTrack) {
  if (InProgress()) return true;
  if (NothingToClose(aProfile)) return StartClose(TCloseAction::AtOnce, 1, 0);
  if (!ClosedByCommand(aProfile)) return StartClose(TCloseAction::Fail, 1, 0);
  return StartClose(TCloseAction::Send, 1, aTrack);
}

bool TCloseSession::StartCloseSession(uint16_t aProfile) {
  if (InProgress()) return true;
  if (NothingToClose(aProfile) || aProfile == PROFILE_BDRE) return StartClose(TCloseAction::AtOnce, 2, 0);
  if (!ClosedByCommand(aProfile)) return StartClose(TCloseAction::Fail, 2, 0);
  return StartClose(TCloseAction::Send, 2, 0);
}

bool TCloseDisc::StartCloseDisc(uint16_t aProfile) {
  if (InProgress()) return true;
  switch (aProfile) {
    case PROFILE_CDR:
    case PROFILE_CDRW:
    case PROFILE_DVDR:
    case PROFILE_DVDR_DL_SEQUENTIAL: return StartClose(TCloseAction::Send, 2, 0);
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL: return StartClose(TCloseAction::Send, 3, 0);
    case PROFILE_DVDPLUSR:
    case PROFILE_DVDPLUSR_DL: return StartClose(TCloseAction::Send, EnforceMinBurnRadius ? 5 : 6, 0);
    case PROFILE_DVDPLUSRW:
    case PROFILE_DVDPLUSRW_DL: return StartClose(TCloseAction::Send, EnforceMinBurnRadius ? 2 : 3, 1);
    case PROFILE_BDR_SEQUENTIAL:
    case PROFILE_BDR_RANDOM:
    case PROFILE_HDDVDR: return StartClose(TCloseAction::Send, 6, 0);
    default: return StartClose(TCloseAction::Fail, 0, 0);
  }
}

// Done when the drive answers READ DISC INFORMATION again. A close keeps going while
// the drive's progress advances; a stalled one is a failure, never a success the drive
// did not report.
void TCloseTrack::PollStep() {
  uint8_t sense[kSenseBufferSize] = {};
  TDiscInformation info(Device());
  if (info.ReadPage(sense)) {
    StoreDuration();
    Complete(true);
    return;
  }
  if (FailedOnDeferredError()) return;
  const uint8_t key = sense[2] & 0x0F, asc = sense[12], ascq = sense[13];
  if (key == 2 && asc == 0x04 && (ascq == 0x04 || ascq == 0x07 || ascq == 0x08)) {
    TrackProgress(sense);
  } else if ((key == 2 && asc == 0x3A) || (key != 0 && key != 2) || IsTimedOut()) {
    FailWithSense(sense);
  }
}

bool SendCloseTrackSession(TAbstractDevice* aDevice, bool CloseSession, bool Value) {
  if (!aDevice) return false;
  uint8_t cdb[16] = {0x5B, 0, uint8_t(CloseSession ? (Value ? 2 : 3) : 0)};
  return aDevice->FastSendCommand(cdb, 180000, false, nullptr, 0, nullptr);
}
