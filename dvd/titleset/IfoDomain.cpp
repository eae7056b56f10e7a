// Questions about the domain an IFO describes: its size on disc, its VOBU at a time,
// its rough duration, and the bytes of its title VOBs.

#include <cmath>
#include <memory>

#include "dvd/titleset/Ifo.h"
#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

int32_t TIfo::TotalDomainSectorSize(const QString& Path) const {
  const QString folder = IncludeTrailingBackslash(Path);
  int64_t bytes = 0;
  if (FTsIndex != 0) {
    bytes = GetFileSizeLong(FindFileNoCase(folder, QString::asprintf("VTS_%.2d_0.VOB", FTsIndex)));
    for (int k = 1; k <= 9; ++k) {
      const QString vob = FindFileNoCase(folder, QString::asprintf("VTS_%.2d_%d.VOB", FTsIndex, k));
      if (!FileExistsLong(vob)) break;
      bytes += GetFileSizeLong(vob);
    }
  } else {
    bytes = GetFileSizeLong(FindFileNoCase(folder, QStringLiteral("VIDEO_TS.VOB")));
  }
  return static_cast<int32_t>(bytes / 2048 + TableSize() / 1024);
}

uint32_t TIfo::VobuSectorAtTime(bool InMenu, double TimeStamp) const {
  const bool menu = !VTS() || InMenu;
  const TIFOVideoAttributes& attributes = menu ? VMG_VOBS_Attributes : VTS_VOBS_Attributes;
  const TVOBU_Address_Map& map = !VTS() ? VMGM_VOBU_ADMAP_Table : InMenu ? VTSM_VOBU_ADMAP_Table : VTS_VOBU_ADMAP_Table;
  const double seconds = TimeStamp * 86400;
  double index = std::trunc(seconds / (attributes.Standard() == 1 ? 0.48 : 0.5005005005005005));
  if (index >= map.Count()) index = map.Count() - 1;
  return index >= 0 ? map.GetVobuSector(static_cast<int>(index)) : 0;
}

double TIfo::RoughtDuration() const {
  const TIFOVideoAttributes& attributes = VTS() ? VTS_VOBS_Attributes : VMG_VOBS_Attributes;
  const TVOBU_Address_Map& map = VTS() ? VTS_VOBU_ADMAP_Table : VMGM_VOBU_ADMAP_Table;
  return attributes.Standard() == 1 ? map.Count() * 12.0 / 25 / 86400 : map.Count() * 15.0 / 29.97 / 86400;
}

int64_t TIfo::ReadVOB(int64_t RelativeSector, void* Data, int64_t count) const {
  // The title VOBs of this set (VTS_nn_1.VOB on), read as one stream.
  if (FFileName.isEmpty() || FTsIndex <= 0) return 0;
  const QString first =
      FindFileNoCase(ExtractFileDirPart(FFileName, true), QString::asprintf("VTS_%.2d_1.VOB", FTsIndex));
  if (!FileExistsLong(first)) return 0;
  try {
    TFileClusterReadOnlyStream stream(TFileCluster::CreateVobCluster(first));
    stream.Seek(RelativeSector * 2048, TSeekOrigin::soBeginning);
    return stream.Read(Data, count);
  } catch (const EStreamError&) {
    return 0;
  }
}
