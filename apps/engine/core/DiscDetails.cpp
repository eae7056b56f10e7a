#include "apps/engine/core/DiscDetails.h"

#include "drive/mmc/AtipReader.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/MediaIdentifier.h"
#include "drive/mmc/ModePage2A.h"
#include "drive/mmc/ProfileTables.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/CdUtils.h"
#include "drive/write/WriteEngine.h"

bool RewritableProfile(uint16_t profile) { return IsRewritableProfile(profile); }

TDiscDetails ReadDiscDetails(TWriteEngine& engine, int sectorSize) {
  TDiscDetails d;
  TAbstractDevice* dev = engine.Device();
  if (!dev) return d;
  d.Profile = engine.Profile();
  d.Present = d.Profile != 0;
  d.ProfileName = QString::fromStdString(GetProfileName(d.Profile));
  TModePage2A caps(dev);
  if (caps.ReadPage()) {
    d.HdBurnSupport = caps.HdBurn();
    d.WritesDvd = caps.Write_DVD_R() || caps.Write_DVD_Ram();
    // DVD and BD drives mostly leave this CD-era code at 0: only a known code is worth
    // a line of the log.
    const std::string medium = GetMediumTypeName(caps.MediumType());
    if (medium != "Unknown medium type") d.MediumTypeText = QString::fromStdString(medium);
  }
  if (!d.Present) return d;
  // A disc just inserted is given a few seconds; a drive that stays not ready cannot write.
  d.Ready = dev->WaitForNewlyInsertedMediaReadiness(5);
  if (!d.Ready) d.NotReadyText = QString::fromStdString(dev->GetSenseDetails());
  d.BlankSize = engine.BlankFreeSpace() * sectorSize;
  d.FreeSize = engine.RealFreeSpace() * sectorSize;
  d.PacketFormatted = engine.MediaIsPacketFormatted;
  d.FirstSector = engine.FirstSectorIndex;
  TDiscInformation disc(dev);
  if (disc.ReadPage()) {
    d.DiscStatus = disc.DiscStatus();
    d.Erasable = disc.Erasable();
    d.Sessions = disc.NumberOfSessions();
  }
  // Overwrite discs report themselves empty once formatted: their data shows only in
  // the file system, and such a disc is complete, not blank.
  if (d.DiscStatus == TDiscStatus::Empty && IsOverwriteProfile(d.Profile) && !engine.IsBlank())
    d.DiscStatus = TDiscStatus::Complete;
  // A DVD-RAM calls itself neither empty nor complete: its file system tells whether it
  // holds data.
  else if (d.DiscStatus == TDiscStatus::Other && IsOverwriteProfile(d.Profile))
    d.DiscStatus = engine.IsBlank() ? TDiscStatus::Empty : TDiscStatus::Complete;
  // Write-once discs report no blank capacity of their own: empty, it is what is free.
  if (d.DiscStatus == TDiscStatus::Empty && d.BlankSize < d.FreeSize) d.BlankSize = d.FreeSize;
  // A written CD-RW whose drive lists no format capacities has no lead-out to go by
  // until it is blanked: its ATIP's last possible lead-out start is what it offers then.
  if (d.BlankSize == 0 && d.Profile == PROFILE_CDRW) {
    TATIPReader atip(dev);
    if (atip.ReadPage())
      d.BlankSize = std::max<int64_t>(MsfFramesToLba(atip.ATIPLastPossibleStartTimeOfLeadOut()), 0) * sectorSize;
  }
  TMediaIdentifier media(dev);
  media.SetProfile(d.Profile);
  media.RefreshWriteSpeeds();
  std::vector<TSpeedFactorText> speeds;
  media.WriteSpeedStringListWithSpeed(speeds);
  for (const TSpeedFactorText& s : speeds) d.Speeds << QString::fromStdString(s.Text).trimmed();
  return d;
}
