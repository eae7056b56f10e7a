// Closing a session that another writer, a failed write or a failed close left open,
// before a new session is added behind it, and where that close leaves the next one.

#include <algorithm>
#include <vector>

#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/ModePage5.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/scsi/CdUtils.h"
#include "drive/write/CloseTrack.h"
#include "drive/write/WriteEngine.h"

namespace {

// Sequential media whose tracks and sessions the drive closes by command.
bool HasSessionsToClose(uint16_t profile) {
  switch (profile) {
    case PROFILE_CDR:
    case PROFILE_CDRW:
    case PROFILE_DVDR:
    case PROFILE_DVDRW_SEQUENTIAL:
    case PROFILE_DVDR_DL_SEQUENTIAL:
    case PROFILE_DVDPLUSR:
    case PROFILE_DVDPLUSR_DL:
    case PROFILE_BDR_SEQUENTIAL:
    case PROFILE_BDR_RANDOM: return true;
    default: return false;
  }
}

// CD and DVD-R close a session as page 05h's multi-session field says: without 11b the
// close finalises the disc.
bool CloseFollowsPage(uint16_t profile) {
  return profile == PROFILE_CDR || profile == PROFILE_CDRW || profile == PROFILE_DVDR ||
         profile == PROFILE_DVDRW_SEQUENTIAL || profile == PROFILE_DVDR_DL_SEQUENTIAL;
}

constexpr uint8_t kNextSessionAllowed = 3;

bool IsCd(uint16_t profile) { return profile == PROFILE_CDR || profile == PROFILE_CDRW; }
bool IsBd(uint16_t profile) { return profile == PROFILE_BDR_SEQUENTIAL || profile == PROFILE_BDR_RANDOM; }

// Sectors a closed session costs before the next one can start: on CD the lead-out
// (6 750 after the first session, 2 250 after later ones), the next lead-in (4 500) and
// pregap (150); on DVD-R the border zone, the first one larger; on DVD+R the session
// closure. BD-R sessions follow each other directly.
int64_t ClosingCost(uint16_t profile, bool firstSession) {
  if (IsCd(profile)) return (firstSession ? 6750 : 2250) + 4500 + 150;
  if (IsBd(profile)) return 0;
  if (profile == PROFILE_DVDR || profile == PROFILE_DVDRW_SEQUENTIAL || profile == PROFILE_DVDR_DL_SEQUENTIAL)
    return firstSession ? 28672 : 16384;
  return 2048;
}

// Sessions start on an ECC block: 16 sectors on DVD, 32 on BD.
int64_t AlignedStart(uint16_t profile, int64_t lba) {
  const int64_t unit = IsCd(profile) ? 1 : IsBd(profile) ? 32 : 16;
  return (lba + unit - 1) / unit * unit;
}

// The tracks of the last session that hold data and still take writes (an open track,
// or a reservation written in part); none when the session holds no data at all.
std::vector<uint16_t> OpenRecordedTracks(TAbstractDevice* device, const TDiscInformation& disc, bool& recorded) {
  std::vector<uint16_t> open;
  recorded = false;
  for (unsigned n = disc.FirstTrackNumberInLastSession(); n <= disc.LastTrackNumberInLastSession(); ++n) {
    TTrackInformation track(device);
    track.AddressOrNumberType = 1;
    track.LBAOrTrackNumber = n;
    if (!track.ReadPage() || track.Blank()) continue;
    recorded = true;
    if (track.NWA_Valid()) open.push_back(uint16_t(n));
  }
  return open;
}

// A session the engine closes before it adds one: incomplete, on a disc still open.
bool LastSessionOpen(const TDiscInformation& disc) {
  return disc.StateOfLastSession() == 1 && disc.DiscStatus() != TDiscStatus::Complete;
}

}  // namespace

TWriteEngine::TSessionAfterClose TWriteEngine::SessionAfterClose() {
  TSessionAfterClose next;
  if (!FDevice || !HasSessionsToClose(LastProfile)) return next;
  TDiscInformation disc(FDevice);
  if (!disc.ReadPage() || !LastSessionOpen(disc)) return next;
  // The close ends the session where its tracks end (a reservation keeps its size); the
  // disc ends where the open track's free blocks do.
  int64_t end = 0, discEnd = 0;
  bool recorded = false;
  for (unsigned n = disc.FirstTrackNumberInLastSession(); n <= disc.LastTrackNumberInLastSession(); ++n) {
    TTrackInformation track(FDevice);
    track.AddressOrNumberType = 1;
    track.LBAOrTrackNumber = n;
    if (!track.ReadPage()) continue;
    if (track.NWA_Valid()) discEnd = std::max(discEnd, int64_t(track.NewWritableAddress()) + track.FreeBlocks());
    if (track.Blank()) continue;
    recorded = true;
    const bool openEnd = track.NWA_Valid() && !track.ReservedTrack();
    end = std::max(
        end, openEnd ? int64_t(track.NewWritableAddress()) : int64_t(track.TrackStartAddress()) + track.TrackSize());
  }
  // A reservation waiting for its write is written into, not closed.
  if (!recorded) return next;
  if (discEnd == 0)
    discEnd = IsCd(LastProfile) ? MsfFramesToLba(disc.LastPossibleLeadOutStartLBA())
                                : int64_t(disc.BinLastPossibleLeadOutStartLBA());
  next.Closes = true;
  next.Start = AlignedStart(LastProfile, end + ClosingCost(LastProfile, disc.NumberOfSessions() <= 1));
  next.FreeBlocks = std::max<int64_t>(0, discEnd - next.Start);
  return next;
}

bool TWriteEngine::CloseOpenSession() {
  if (!FDevice || !HasSessionsToClose(LastProfile)) return true;
  TDiscInformation disc(FDevice);
  if (!disc.ReadPage() || !LastSessionOpen(disc)) return true;
  bool recorded = false;
  const std::vector<uint16_t> open = OpenRecordedTracks(FDevice, disc, recorded);
  // A reservation waiting for its write is written into, not closed.
  if (!recorded) return true;
  DoLog(LK_WARNING, "Closing the open session left on the disc...");
  if (CloseFollowsPage(LastProfile)) {
    TModePage5 page(FDevice);
    if (!page.ReadPage()) {
      DoLog(LK_ERROR, "Close session: Can't read write parameters mode page. %s", {Sense()});
      return false;
    }
    page.SetMultisession(kNextSessionAllowed);
    if (!page.WritePage()) {
      DoLog(LK_ERROR, "Close session: Can't set write parameters mode page. %s", {Sense()});
      return false;
    }
  }
  for (uint16_t number : open) {
    TCloseTrack track(FDevice);
    track.Synchronous = true;
    if (!track.StartCloseTrack(LastProfile, number) || track.InProgress() || !track.Success()) {
      DoLog(LK_ERROR, "Closing track %d of the open session failed. %s",
            {int(number), QString::fromStdString(track.ErrorText())});
      return false;
    }
  }
  TCloseSession session(FDevice);
  session.Synchronous = true;
  if (!session.StartCloseSession(LastProfile) || session.InProgress() || !session.Success()) {
    DoLog(LK_ERROR, "Closing the open session failed. %s", {QString::fromStdString(session.ErrorText())});
    return false;
  }
  DoLog(LK_INFO, "Open session closed: the new session starts behind it.");
  return true;
}
