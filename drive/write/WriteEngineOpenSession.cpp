// Closing a session that another writer (or a failed close) left open, before a new
// session is added behind it.

#include <vector>

#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/ModePage5.h"
#include "drive/mmc/TrackInformation.h"
#include "drive/write/CloseTrack.h"
#include "drive/write/WriteEngine.h"

namespace {

// Sequential media whose tracks and sessions the drive closes by command.
bool HasSessionsToClose(uint16_t profile) {
  switch (profile) {
    case 17:
    case 20:
    case 21:
    case 27:
    case 43:
    case 65:
    case 66: return true;
    default: return false;
  }
}

// DVD-R and DVD-RW sequential close a session as page 05h's multi-session field says:
// without 11b the close finalises the disc.
bool CloseFollowsPage(uint16_t profile) { return profile == 17 || profile == 20 || profile == 21; }

constexpr uint8_t kNextSessionAllowed = 3;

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

}  // namespace

bool TWriteEngine::CloseOpenSession() {
  if (!FDevice || !HasSessionsToClose(LastProfile)) return true;
  TDiscInformation disc(FDevice);
  if (!disc.ReadPage() || disc.StateOfLastSession() != 1 || disc.DiscStatus() == TDiscStatus::Complete) return true;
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
