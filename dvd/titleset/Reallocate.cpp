// Rewriting the sector fields of IFO and BUP files for a contiguous layout.

#include "dvd/titleset/TitleSetReAllocator.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/LongPath.h"
#include "foundation/system/PathText.h"

bool TIfo::ReallocateVTS() {
  const TTitleSetReAllocator map(ExtractFileDirPart(FFileName, true));
  const auto u32 = [](int64_t v) { return static_cast<uint32_t>(v); };
  if (VTS()) {
    const int i = FTsIndex;
    const uint32_t v = u32(map.GetLastSectorOfVTSI(i));
    bool changed = v != LastIfoSector();
    if (changed) SetLastIfoSector(v);
    // A set without a menu VOB keeps its "no menu" 0.
    const uint32_t menu = v + 1;
    const bool hasMenu = map.GetVTSM_VOBS_Size(i) > 0 || StartSectorOfMenuVob() != 0;
    if ((changed && hasMenu) || (StartSectorOfMenuVob() != 0 && StartSectorOfMenuVob() != menu)) {
      changed = true;
      SetStartSectorOfMenuVob(menu);
    }
    const uint32_t title = menu + u32(map.GetVTSM_VOBS_Size(i));
    if (changed || (StartSectorOfTitleVob() != 0 && StartSectorOfTitleVob() != title)) {
      changed = true;
      SetStartSectorOfTitleVob(title);
    }
    const uint32_t last = u32(map.GetLastSectorOfVTS(i) - map.GetFirstSectorOfVTS(i));
    changed = changed || last != LastSector();
    SetLastSector(last);
    return changed;
  }
  const uint32_t v = u32(map.GetLastSectorOfVTSI(0));
  bool changed = v != LastIfoSector();
  SetLastIfoSector(v);
  const bool hasMenu = map.GetVTSM_VOBS_Size(0) > 0 || StartSectorOfMenuVob() != 0;
  if ((changed && hasMenu) || (StartSectorOfMenuVob() != 0 && StartSectorOfMenuVob() != v + 1)) {
    changed = true;
    SetStartSectorOfMenuVob(v + 1);
  }
  const uint32_t last = u32(map.GetLastSectorOfVTS(0));
  changed = changed || last != LastSector();
  SetLastSector(last);
  for (int j = 0; j < VMG_PTT_SRPT.TitlesHeld(); ++j) {
    const int ts = VMG_PTT_SRPT.GetTitleSetNumber(j);
    const uint32_t start = ts <= map.TsCount() ? u32(map.GetFirstSectorOfVTS(ts)) : 0;
    changed = changed || start != VMG_PTT_SRPT.GetTitleSetStartSector(j);
    VMG_PTT_SRPT.SetTitleSetStartSector(j, start);
  }
  return changed;
}

bool TTitleSetReAllocator::CheckPair(const QString& ifoName, const QString& bupName) {
  const QString ifoFile = FolderFile(ifoName), bupFile = FolderFile(bupName);
  TIfo ifo;
  ifo.LoadFromFile(ifoFile);
  if (!ifo.GoodIFO()) {
    ifo.LoadFromFile(bupFile);
    if (!ifo.GoodIFO()) return false;
  }
  if (ifo.ReallocateVTS()) {
    ifo.SaveToFile(ifoFile);
    ifo.SaveToFile(bupFile);
    return true;
  }
  if (CompareFileContents(ifoFile, bupFile) != 0) {
    ifo.SaveToFile(bupFile);
    ifo.SaveToFile(ifoFile);
    return true;
  }
  return false;
}

int TTitleSetReAllocator::CheckAndReallocate() {
  int count = 0;
  bool failed = false;
  // False when the step raised; the call as a whole then fails.
  const auto step = [&](int ts) {
    try {
      if (CheckPair(IfoFileName(ts), BupFileName(ts))) ++count;
      return true;
    } catch (const EQelError&) {
      failed = true;
      return false;
    }
  };
  const auto exists = [&](int ts) { return ts <= kMaxTitleSet && FileExistsLong(FolderFile(IfoFileName(ts))); };
  if (exists(0)) step(0);
  // One missing or failing title set is stepped over; two missing in a row end the scan.
  int i = 1;
  for (;;) {
    while (exists(i) && step(i)) ++i;
    ++i;
    if (!exists(i)) break;
  }
  return failed ? -1 : count;
}
