#pragma once
// Byte ranges of a stream (zones, the parts of an assembled file) and the sector extents
// of a file on a medium.

#include <cstdint>
#include <vector>

// Both ends inclusive; empty when End_Pos < Start_Pos.
struct TRange {
  int64_t Start_Pos = 0;
  int64_t End_Pos = -1;
};
using PRange = TRange*;
using TRange_Array = std::vector<TRange>;

// Where bytes lie in a source stream (Org) and where they appear in an assembled one (Dst).
struct TRange_Shift {
  TRange Org;
  TRange Dst;
};
using TRange_Shift_Array = std::vector<TRange_Shift>;

// One extent of a file on a medium: alloc_len sectors of 2048 bytes from LBA, Len bytes used.
struct Tfile_fragment {
  uint32_t LBA = 0;
  uint32_t alloc_len = 0;
  int64_t Len = 0;
};
using Tfile_fragment_Array = std::vector<Tfile_fragment>;

inline bool RangeEndsBefore(const TRange& range, int64_t pos) { return range.End_Pos < pos; }
inline bool RangeStartsAfter(const TRange& range, int64_t pos) { return pos < range.Start_Pos; }
inline bool RangeIsEmpty(const TRange& range) { return range.End_Pos < range.Start_Pos; }
inline bool RangeContains(const TRange& range, int64_t pos) { return range.Start_Pos <= pos && pos <= range.End_Pos; }

// Joins b into a when they overlap or at most magnet positions lie between them
// (with magnet 0, touching ranges stay apart). An empty range joins anything.
bool MergeRanges(TRange& a, const TRange& b, int magnet);
// Sorts and merges in place; empty ranges vanish. Answers the new length.
int NormalizeRanges(TRange_Array& ranges, int magnet);

// Whether some fragment of a shares a sector with some fragment of b.
bool FragmentsOverlap(const Tfile_fragment_Array& a, const Tfile_fragment_Array& b);
// The sectors shared, summed over every pair (one of a, one of b).
int64_t FragmentsOverlapSize(const Tfile_fragment_Array& a, const Tfile_fragment_Array& b);
// False for the same record.
bool FragmentsIntersect(const Tfile_fragment& x, const Tfile_fragment& y);
// The sectors x and y share; 0 for the same record.
int64_t FragmentOverlapSectors(const Tfile_fragment& x, const Tfile_fragment& y);
