#include "foundation/streams/Ranges.h"

#include <algorithm>

namespace {

void Join(TRange& a, const TRange& b) {
  a.Start_Pos = std::min(a.Start_Pos, b.Start_Pos);
  a.End_Pos = std::max(a.End_Pos, b.End_Pos);
}

// Last sector of an extent, in 64 bits so that an extent at the top of the
// 32-bit sector range does not wrap.
int64_t LastSector(const Tfile_fragment& f) { return int64_t{f.LBA} + f.alloc_len - 1; }

}  // namespace

bool MergeRanges(TRange& a, const TRange& b, int magnet) {
  if (RangeIsEmpty(a)) {
    a = b;
    return true;
  }
  if (RangeIsEmpty(b)) return true;
  if (RangeContains(a, b.Start_Pos) || RangeContains(b, a.Start_Pos)) {
    Join(a, b);
    return true;
  }
  if (magnet <= 0) return false;
  if ((a.End_Pos < b.Start_Pos && a.End_Pos + magnet + 1 >= b.Start_Pos) ||
      (b.End_Pos < a.Start_Pos && b.End_Pos + magnet + 1 >= a.Start_Pos)) {
    Join(a, b);
    return true;
  }
  return false;
}

int NormalizeRanges(TRange_Array& ranges, int magnet) {
  if (ranges.size() >= 2) {
    TRange_Array sorted = ranges;
    std::sort(sorted.begin(), sorted.end(), [](const TRange& x, const TRange& y) { return x.Start_Pos < y.Start_Pos; });
    TRange_Array out{sorted.front()};
    for (size_t i = 1; i < sorted.size(); ++i)
      if (!MergeRanges(out.back(), sorted[i], magnet)) out.push_back(sorted[i]);
    ranges = std::move(out);
  }
  if (ranges.size() == 1 && RangeIsEmpty(ranges.front())) ranges.clear();
  return static_cast<int>(ranges.size());
}

bool FragmentsIntersect(const Tfile_fragment& x, const Tfile_fragment& y) {
  if (&x == &y) return false;
  if (x.alloc_len == 0 || y.alloc_len == 0) return false;
  return x.LBA <= LastSector(y) && y.LBA <= LastSector(x);
}

int64_t FragmentOverlapSectors(const Tfile_fragment& x, const Tfile_fragment& y) {
  if (&x == &y || !FragmentsIntersect(x, y)) return 0;
  return std::min(LastSector(x), LastSector(y)) - std::max(x.LBA, y.LBA) + 1;
}

bool FragmentsOverlap(const Tfile_fragment_Array& a, const Tfile_fragment_Array& b) {
  for (const auto& x : a)
    for (const auto& y : b)
      if (FragmentsIntersect(x, y)) return true;
  return false;
}

int64_t FragmentsOverlapSize(const Tfile_fragment_Array& a, const Tfile_fragment_Array& b) {
  int64_t total = 0;
  for (const auto& x : a)
    for (const auto& y : b) total += FragmentOverlapSectors(x, y);
  return total;
}
