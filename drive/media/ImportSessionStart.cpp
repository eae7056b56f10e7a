#include "drive/media/ImportSessionStart.h"

#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/SessionInfo.h"
#include "drive/mmc/TrackInformation.h"

int64_t ImportSessionStart(TAbstractDevice* device) {
  TDiscInformation disc(device);
  if (disc.ReadPage() && disc.StateOfLastSession() == 1) {
    TTrackInformation track(device);
    track.AddressOrNumberType = 1;
    track.LBAOrTrackNumber = disc.FirstTrackNumberInLastSession();
    if (track.ReadPage() && !track.Blank()) return track.TrackStartAddress();
  }
  TSessionInfo session(device);
  return session.ReadPage() ? int64_t(session.LbaOfFirstTrackInLastSession()) : -1;
}
