// The layer break proposed for a DVD-Video session on a dual-layer medium: a cell or
// VOBU start of the title sets inside the window that keeps at least half of the
// session on layer 0, moved onto a multiple of 16 sectors by a gap before the data.

#include <cmath>

#include "dvd/titleset/TitleSetReAllocator.h"
#include "foundation/system/PathText.h"
#include "image/tree/ImageTree.h"

namespace {

constexpr std::uint32_t kLayerSectors = 2086912;

QString BreakTimeText(double dayFraction) {
  const auto seconds = static_cast<long long>(std::max(0.0, std::round(dayFraction * 86400)));
  return QString::asprintf("%.2lld:%.2lld:%.2lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

void TImageTree::SetProposedLayerBreakSector(std::int32_t v) {
  if (v < 0) {
    AddLog(LK_WARNING, QStringLiteral("Proposed Layer break sector is outside the bounds: %d - Value ignored"), {v});
    return;
  }
  FProposedLayerBreakSector = v;
}

void TImageTree::ProposeLayerBreak(std::uint32_t lba) {
  FLayerBreakGap = 0;
  if (!(FDiscSize > 2300000 && FDiscSize < 4500000)) return;
  if (FScannedFilestotalSize <= (static_cast<std::int64_t>(kLayerSectors) - lba) * 2048) return;
  if (!IncludeUdf || !IncludeIso || IncludeJoliet || FUDF_Rev != UDF_102 || !FLastSession) return;
  const TFileEntry* ifo = FRootDir->FindAnyFileEntry(QStringLiteral("VIDEO_TS.IFO"), true);
  if (!ifo) return;

  // A trial allocation gives the end of the data and where VIDEO_TS.IFO would start;
  // the final allocation repeats it.
  std::uint32_t end = lba;
  std::uint64_t uid = FVol.Udf.MaxUniqueId;
  FRootDir->Allocate_File_Locations(end, uid);
  FCacheSize = 0;
  FVideoDVDStartSector = ifo->MediaStartLba();
  // Layer 0 holds at least half of the session (its data and the 256 sectors after it).
  const std::int64_t lo = ((static_cast<std::int64_t>(end) + 256) / 2 + 15) / 16 * 16;
  const std::int64_t hi = (static_cast<std::int64_t>(FDiscSize) - 256) / 2;
  if (lo > hi) return;

  const TFileEntry* vob = FRootDir->FindAnyFileEntry(QStringLiteral("VIDEO_TS.VOB"), true);
  if (!vob) vob = FRootDir->FindAnyFileEntry(QStringLiteral("VTS_01_1.VOB"), true);
  if (!vob) return;
  TTitleSetReAllocator map(ExtractFileDirPart(vob->OriginalFilePath(), true));
  const std::int64_t origin = FVideoDVDStartSector;
  std::uint32_t candidate = 0;
  if (!map.GetLayerBreakCandidate(static_cast<std::uint32_t>(std::max<std::int64_t>(lo - origin, 0)),
                                  static_cast<std::uint32_t>(std::max<std::int64_t>(hi - origin, 0)), candidate)) {
    AddLog(LK_WARNING, QStringLiteral("Optimal layer break can't be set within the possible range of [%d..%d]."),
           {lo, hi});
    return;
  }
  SetProposedLayerBreakSector(static_cast<std::int32_t>(candidate + origin));
  if (FProposedLayerBreakSector > 0) {
    FLayerBreakGap = (16 - FProposedLayerBreakSector % 16) % 16;
    FProposedLayerBreakSector += static_cast<std::int32_t>(FLayerBreakGap);
  }
  if (map.LayerBreakCell() > 0)
    AddLog(LK_INFO, QStringLiteral("Optimal Layer Break is in cell %d, around %s"),
           {map.LayerBreakCell(), BreakTimeText(map.LayerBreakTime())});
  else
    AddLog(
        LK_WARNING,
        QStringLiteral("Layer Break is around %s, optimal value can't be set within the possible range of [%d..%d]."),
        {BreakTimeText(map.LayerBreakTime()), lo, hi});
}
