// Free space of the inserted disc, as it is and as it would be once blank.

#include <algorithm>

#include "drive/mmc/AtipReader.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/FormatCapacities.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/CdUtils.h"
#include "drive/write/WriteEngine.h"

namespace {

constexpr int64_t kDvdRBlankCap = 2297888;
constexpr int64_t kDlPlusRFree = 1024000;
constexpr int64_t kDlPlusRErasable = 4171104;

struct TCapacity {
  int64_t blocks;
  uint8_t type;
  uint32_t parameter;
};

// Every descriptor of READ FORMAT CAPACITIES. The current/maximum one comes first; its
// reserved bits sit where a format type would be, so it reads as type 00h.
std::vector<TCapacity> Capacities(TAbstractDevice* dev, bool& read) {
  TReadFormatCapacities list(dev);
  read = list.ReadPage();
  std::vector<TCapacity> out;
  if (!read) return out;
  for (int i = 0; i < list.CapacityListLength(); ++i)
    out.push_back({int64_t(list.NumberOfBlocks(i)), list.FormatType(i), list.TypeDependentParameter(i)});
  return out;
}

std::vector<TCapacity> Capacities(TAbstractDevice* dev) {
  bool read = false;
  return Capacities(dev, read);
}

int64_t Largest(const std::vector<TCapacity>& list, uint8_t type, uint32_t parameter) {
  int64_t best = 0;
  for (const TCapacity& c : list)
    if (c.type == type && c.parameter == parameter) best = std::max(best, c.blocks);
  return best;
}

bool ReadTrack(TTrackInformation& track, uint8_t addressType, uint32_t number) {
  track.AddressOrNumberType = addressType;
  track.LBAOrTrackNumber = number;
  return track.ReadPage();
}

}  // namespace

// Where the last track of the last session takes the next write: its start, or its next
// writable address when a session left open holds data there already (its free blocks
// count from that address).
int64_t TWriteEngine::OpenTrackStart(const TTrackInformation& track) const {
  if (FLastSessionState == 1 && track.NWA_Valid() && !track.Blank()) return track.NewWritableAddress();
  return track.TrackStartAddress();
}

bool TWriteEngine::Unformatted() {
  if (!FDevice || (LastProfile != PROFILE_DVDPLUSRW && LastProfile != PROFILE_BDRE)) return false;
  TReadFormatCapacities list(FDevice);
  return list.ReadPage() && list.CurrentDescriptorType() == 1;
}

void TWriteEngine::TakeDiscState(TDiscStatus discStatus, uint8_t lastSessionState, uint8_t sessions) {
  SessionCount = sessions;
  DiscStatus = discStatus;
  FLastSessionState = lastSessionState;
}

// Some drives stop answering after READ FORMAT CAPACITIES: a tray cycle brings them back.
void TWriteEngine::DriveCheck(bool finalWait) {
  if (FDevice->Ready(0)) return;
  DoLog(LK_WARNING, "Read format capacities has caused the drive to fail - Check the drive firmware for an update.");
  FDevice->OpenTray(true, 20);
  FDevice->CloseTray(true, 20);
  if (finalWait) FDevice->Ready(20);
}

// A session left open with data is closed before the next one is written: the disc
// offers what that close leaves.
int64_t TWriteEngine::RealFreeSpace() {
  const int64_t recorded = RecordedFreeSpace();
  const TSessionAfterClose next = SessionAfterClose();
  if (!next.Closes) return recorded;
  FirstSectorIndex = int32_t(next.Start);
  return next.FreeBlocks;
}

int64_t TWriteEngine::RecordedFreeSpace() {
  MediaIsPacketFormatted = false;
  const uint16_t profile = Profile();
  if (!FDevice) return 0;
  TDiscInformation disc(FDevice);
  switch (profile) {
    case PROFILE_DVDRW_RESTRICTED: return RestrictedOverwriteFreeSpace(disc);
    case PROFILE_CDR:
    case PROFILE_CDRW:
    case PROFILE_DVDR:
    case PROFILE_DVDRW_SEQUENTIAL:
    case PROFILE_DVDR_DL_SEQUENTIAL:
    case PROFILE_DVDR_DL_JUMP:
    case PROFILE_BDR_SEQUENTIAL:
    case PROFILE_BDR_RANDOM:
    case PROFILE_HDDVDR:
    case PROFILE_HDDVDRW:
    case PROFILE_HDDVDR_DL:
    case PROFILE_HDDVDRW_DL: return SequentialFreeSpace(disc);
    case PROFILE_DVDRAM: return DvdRamFreeSpace(disc);
    case PROFILE_DVDPLUSRW:
    case PROFILE_DVDPLUSR: return DvdPlusFreeSpace(disc, profile);
    case PROFILE_DVDPLUSRW_DL:
    case PROFILE_DVDPLUSR_DL: return DvdPlusDlFreeSpace(disc);
    case PROFILE_BDRE: return BdReFreeSpace(disc);
    case PROFILE_HDBURN_CDR:
    case PROFILE_HDBURN_CDRW: return HdBurnFreeSpace(disc);
    default: return 0;
  }
}

int64_t TWriteEngine::RestrictedOverwriteFreeSpace(TDiscInformation& disc) {
  // Restricted overwrite is written in place from sector 0 and reads as complete
  // once formatted: what is free is its formatted capacity (the current descriptor).
  if (!disc.ReadPage()) return 0;
  FirstSectorIndex = 0;
  LastTrackNumber = disc.LastTrackNumberInLastSession();
  TakeDiscState(disc.DiscStatus(), disc.StateOfLastSession(), disc.NumberOfSessions());
  const std::vector<TCapacity> list = Capacities(FDevice);
  const int64_t result = list.empty() ? 0 : list.front().blocks;
  DriveCheck(true);
  return result;
}

int64_t TWriteEngine::SequentialFreeSpace(TDiscInformation& disc) {
  if (!disc.ReadPage()) return 0;
  FirstSectorIndex = 0;
  TakeDiscState(disc.DiscStatus(), disc.StateOfLastSession(), disc.NumberOfSessions());
  if (DiscStatus == TDiscStatus::Complete || DiscStatus == TDiscStatus::Other) return 0;
  // On DVD and BD the lead-out address is binary; CD gives it as MSF, whose
  // frame count runs 150 ahead of the sectors.
  int64_t v = LastMediaType == MT_CD ? int64_t(MsfFramesToLba(disc.LastPossibleLeadOutStartLBA()))
                                     : int64_t(disc.BinLastPossibleLeadOutStartLBA());
  if (v > 15000000) v = 0;
  const uint8_t last = disc.LastTrackNumberInLastSession();
  if (DiscStatus == TDiscStatus::Incomplete && v == 0 && last > 1) {
    TTrackInformation before(FDevice);
    const bool read = ReadTrack(before, 1, uint32_t(last - 1));
    if (read && before.FreeBlocks() > 0) {
      LastTrackNumber = uint8_t(last - 1);
      MediaIsPacketFormatted = true;
      if (before.NWA_Valid()) {
        FirstSectorIndex = int32_t(before.NewWritableAddress());
        MediaTrackPartiallyWritten = before.NewWritableAddress() != before.TrackStartAddress();
      } else {
        FirstSectorIndex = int32_t(before.TrackStartAddress());
        MediaTrackPartiallyWritten = true;
      }
      return before.FreeBlocks();
    }
  }
  LastTrackNumber = last;
  int64_t result = v;
  TTrackInformation track(FDevice);
  if (ReadTrack(track, 1, last)) {
    FirstSectorIndex = int32_t(OpenTrackStart(track));
    if (v <= 0 || track.FreeBlocks() > 0) {
      result = DiscStatus != TDiscStatus::Empty
                   ? int64_t(track.FreeBlocks())
                   : std::max({v, int64_t(track.FreeBlocks()), int64_t(track.TrackSize())});
    }
  }
  DriveCheck(true);
  return result;
}

int64_t TWriteEngine::DvdRamFreeSpace(TDiscInformation& disc) {
  if (!disc.ReadPage()) return 0;
  TakeDiscState(disc.DiscStatus(), disc.StateOfLastSession(), disc.NumberOfSessions());
  if (DiscStatus == TDiscStatus::Complete) FirstSectorIndex = 0;
  LastTrackNumber = disc.LastTrackNumberInLastSession();
  TTrackInformation track(FDevice);
  const bool read = ReadTrack(track, 1, LastTrackNumber);
  if (!read) return 0;
  FirstSectorIndex = int32_t(track.TrackStartAddress());
  return track.TrackSize();
}

int64_t TWriteEngine::DvdPlusFreeSpace(TDiscInformation& disc, uint16_t profile) {
  if (!disc.ReadPage()) return 0;
  LastTrackNumber = disc.LastTrackNumberInLastSession();
  TakeDiscState(disc.DiscStatus(), disc.StateOfLastSession(), disc.NumberOfSessions());
  int64_t result = 0;
  if (SessionCount >= 1) {
    TTrackInformation track(FDevice);
    const bool read = ReadTrack(track, 1, LastTrackNumber);
    if (read) {
      // A DVD+R takes its next session in the invisible track only (none on a
      // closed disc); the format capacity is the whole disc.
      if (profile == PROFILE_DVDPLUSR) {
        result = track.NWA_Valid() ? int64_t(track.FreeBlocks()) : 0;
      } else {
        for (const TCapacity& c : Capacities(FDevice))
          if (c.type == 0x00) result = c.blocks;
      }
      FirstSectorIndex = int32_t(OpenTrackStart(track));
    }
  } else {
    FirstSectorIndex = int32_t(disc.BinLastSessionLeadInStartLBA());
    result = disc.BinLastPossibleLeadOutStartLBA();
  }
  DriveCheck(true);
  return result;
}

int64_t TWriteEngine::DvdPlusDlFreeSpace(TDiscInformation& disc) {
  if (!disc.ReadPage()) return 0;
  LastTrackNumber = disc.LastTrackNumberInLastSession();
  TakeDiscState(disc.DiscStatus(), disc.StateOfLastSession(), disc.NumberOfSessions());
  TTrackInformation track(FDevice);
  const bool read = ReadTrack(track, 1, LastTrackNumber);
  if (!read) return 0;
  FirstSectorIndex = int32_t(track.TrackStartAddress());
  if (track.FreeBlocks() != kDlPlusRFree) return track.FreeBlocks();
  return disc.Erasable() ? kDlPlusRErasable : 0;
}

int64_t TWriteEngine::BdReFreeSpace(TDiscInformation& disc) {
  if (!disc.ReadPage()) return 0;
  FirstSectorIndex = 0;
  FLastSessionState = disc.StateOfLastSession();
  DiscStatus = disc.NumberOfSessions() > 1 || FLastSessionState != 0 ? disc.DiscStatus() : TDiscStatus::Empty;
  SessionCount = disc.NumberOfSessions();
  int64_t result = 0;
  TTrackInformation track(FDevice);
  const bool read = ReadTrack(track, 0, 0);
  if (read) {
    FirstSectorIndex = int32_t(track.TrackStartAddress());
    // Formatted, the disc takes what its current format holds; the other descriptors
    // are formats it could be given.
    TReadFormatCapacities list(FDevice);
    if (list.ReadPage() && list.CurrentDescriptorType() == 2) {
      result = list.CurrentNumberOfBlocks();
    } else {
      for (const TCapacity& c : Capacities(FDevice))
        if ((c.type == 0x00 || c.type == 0x30) && c.parameter > 0) result = std::max(result, c.blocks);
    }
  }
  DriveCheck(false);
  return result;
}

int64_t TWriteEngine::HdBurnFreeSpace(TDiscInformation& disc) {
  if (!disc.ReadPage() || disc.DiscStatus() == TDiscStatus::Complete || disc.DiscStatus() == TDiscStatus::Other)
    return 0;
  TATIPReader atip(FDevice);
  return atip.ReadPage() ? 2 * int64_t(std::max(0, MsfFramesToLba(atip.ATIPLastPossibleStartTimeOfLeadOut()))) : 0;
}

int64_t TWriteEngine::BlankFreeSpace() {
  MediaIsPacketFormatted = false;
  const uint16_t profile = Profile();
  if (!FDevice) return 0;
  TDiscInformation disc(FDevice);
  bool read = false;
  int64_t result = 0;
  switch (profile) {
    case PROFILE_CDR:
    case PROFILE_CDRW:
      if (disc.ReadPage()) result = std::max<int64_t>(0, MsfFramesToLba(disc.LastPossibleLeadOutStartLBA()));
      for (const TCapacity& c : Capacities(FDevice))
        if (c.type == 0x00 && c.parameter == 2048) result = std::max(result, c.blocks);
      break;
    case PROFILE_DVDR:
    case PROFILE_DVDRW_RESTRICTED:
    case PROFILE_DVDRW_SEQUENTIAL: result = std::min(Largest(Capacities(FDevice), 0x00, 2048), kDvdRBlankCap); break;
    case PROFILE_DVDRAM: return RealFreeSpace();
    case PROFILE_DVDR_DL_SEQUENTIAL:
    case PROFILE_DVDR_DL_JUMP:
    case PROFILE_HDDVDR:
    case PROFILE_HDDVDRW:
    case PROFILE_HDDVDR_DL:
    case PROFILE_HDDVDRW_DL: result = Largest(Capacities(FDevice), 0x00, 2048); break;
    case PROFILE_DVDPLUSRW:
    case PROFILE_DVDPLUSR:
      for (const TCapacity& c : Capacities(FDevice))
        if (c.type == 0x26) {
          result = std::max<int64_t>(0, c.blocks);
          break;
        }
      break;
    case PROFILE_DVDPLUSRW_DL:
    case PROFILE_DVDPLUSR_DL: {
      if (!disc.ReadPage()) return 0;
      LastTrackNumber = disc.LastTrackNumberInLastSession();
      TakeDiscState(disc.DiscStatus(), disc.StateOfLastSession(), disc.NumberOfSessions());
      TTrackInformation track(FDevice);
      read = ReadTrack(track, 1, LastTrackNumber);
      FirstSectorIndex = int32_t(disc.BinLastSessionLeadInStartLBA());
      return std::max<int64_t>(read ? int64_t(track.FreeBlocks()) : 0, kDlPlusRErasable);
    }
    case 65:
    case 66: {
      // The disc's own capacity (the current descriptor, first) where it is larger than
      // any pseudo-overwrite format: a blank BD-R is written without one.
      const std::vector<TCapacity> list = Capacities(FDevice);
      result = std::max(Largest(list, 0x32, 0), list.empty() ? int64_t(0) : list.front().blocks);
      break;
    }
    case 67:
      for (const TCapacity& c : Capacities(FDevice))
        if (c.type == 0x31 && c.parameter > 0) result = c.blocks;
      break;
    case 129:
    case 130: return RealFreeSpace();
    default: return 0;
  }
  DriveCheck(true);
  return result;
}
