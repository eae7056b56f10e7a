// The layer break of a dual-layer disc: a cell start, else a VOBU start, inside the
// window, where the VOBUs before and after it are smallest together.

#include <optional>

#include "dvd/titleset/TitleSetReAllocator.h"

namespace {

bool InRange(uint32_t v, uint32_t low, uint32_t high) { return low <= v && v < high; }

}  // namespace

bool TTitleSetReAllocator::SearchTitleSet(int i, uint32_t MinLba, uint32_t MaxLba, uint32_t& ProposedVobuOfs) {
  const auto first = static_cast<uint32_t>(GetFirstSectorOfVTS(i));
  const auto end = static_cast<uint32_t>(GetLastSectorOfVTS(i) + 1);
  if (!InRange(MinLba, first, end) && !InRange(MaxLba, first, end)) return false;
  const std::unique_ptr<TIfo> ifo = GetIFO(i);
  if (!ifo) return false;
  const auto base = static_cast<uint32_t>(GetFirstSectorOfTitleVOBS(i));
  const TVOBU_Address_Map& vobus = ifo->VTS_VOBU_ADMAP_Table;
  const int count = vobus.Count();
  const auto vobu = [&](int k) { return int64_t{vobus.GetVobuSector(k)}; };
  const auto accepted = [&](uint32_t s) { return InRange(s, MinLba, MaxLba) && (!FCheckBlockBoundary || s % 16 == 0); };

  std::optional<int64_t> best;
  uint32_t bestSector = 0, bestRelative = 0;
  const auto consider = [&](uint32_t s, int64_t prev, int64_t next, uint32_t relative, int cell) {
    if (best && prev + next >= *best) return;
    best = prev + next;
    bestSector = s;
    bestRelative = relative;
    FLayerBreakCell = cell;
  };
  const TCell_Address_Table& cells = ifo->VTS_C_ADT_Table;
  for (int k = 0; k < cells.NumberOfCells(); ++k) {
    const uint32_t c = cells.GetCellStartSector(k);
    const uint32_t s = base + c;
    if (!accepted(s)) continue;
    // A cell that starts at no VOBU of the map (a damaged table) has no neighbours.
    const int e = vobus.IndexOf(c);
    const int64_t prev = e > 0 ? vobu(e) - vobu(e - 1) : e == 0 ? vobu(0) : 0;
    const int64_t next = e >= 0 && e < count - 1 ? vobu(e + 1) - vobu(e) : 0;
    consider(s, prev, next, c, k + 1);
  }
  if (!best) {
    for (int k = 0; k < count; ++k) {
      const auto v = static_cast<uint32_t>(vobu(k));
      const uint32_t s = base + v;
      if (!accepted(s)) continue;
      const int64_t prev = k > 0 ? vobu(k) - vobu(k - 1) : 0;
      const int64_t next = k < count - 1 ? vobu(k + 1) - vobu(k) : 0;
      consider(s, prev, next, v, 0);
    }
  }
  if (best) FLayerBreakTime = ifo->VTS_TMAPTI_Table.TimeAtSector(bestRelative);
  if (!best || bestSector == 0) return false;
  ProposedVobuOfs = bestSector;
  return true;
}

bool TTitleSetReAllocator::GetLayerBreakCandidate(uint32_t MinLba, uint32_t MaxLba, uint32_t& ProposedVobuOfs) {
  FNoBreakReason = LayoutProblem();
  if (!FNoBreakReason.isEmpty()) return false;
  // Every title set is searched, the last one (99) included.
  for (int i = 1; i <= FTsCount; ++i)
    if (SearchTitleSet(i, MinLba, MaxLba, ProposedVobuOfs)) return true;
  return false;
}
