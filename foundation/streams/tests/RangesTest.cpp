#include <gtest/gtest.h>

#include "foundation/streams/Ranges.h"

namespace {

struct MergeCase {
  TRange a, b;
  int magnet;
  bool merged;
  TRange result;
};

TEST(Ranges, MergeRangesByMagnet) {
  const MergeCase cases[] = {
      {{0, 9}, {10, 19}, 0, false, {0, 9}},  // touching stay apart without a magnet
      {{0, 9}, {10, 19}, 1, true, {0, 19}}, {{10, 19}, {0, 9}, 1, true, {0, 19}},  // either order
      {{0, 9}, {12, 19}, 1, false, {0, 9}}, {{0, 9}, {12, 19}, 2, true, {0, 19}},
      {{0, 9}, {5, 30}, 0, true, {0, 30}},  // overlap
      {{0, -1}, {4, 8}, 0, true, {4, 8}},   // empty a takes b
      {{4, 8}, {9, 2}, 0, true, {4, 8}},    // empty b changes nothing
  };
  for (const auto& c : cases) {
    TRange a = c.a;
    EXPECT_EQ(MergeRanges(a, c.b, c.magnet), c.merged) << c.a.Start_Pos << " " << c.b.Start_Pos << " " << c.magnet;
    EXPECT_EQ(a.Start_Pos, c.result.Start_Pos);
    EXPECT_EQ(a.End_Pos, c.result.End_Pos);
  }
}

TEST(Ranges, NormalizeSortsAndMergesUnsortedInput) {
  TRange_Array ranges{{20, 30}, {0, 5}, {3, 10}, {11, 12}, {40, 39}};
  ASSERT_EQ(NormalizeRanges(ranges, 0), 3);
  EXPECT_EQ(ranges[0].Start_Pos, 0);
  EXPECT_EQ(ranges[0].End_Pos, 10);
  EXPECT_EQ(ranges[1].Start_Pos, 11);
  EXPECT_EQ(ranges[2].End_Pos, 30);

  ASSERT_EQ(NormalizeRanges(ranges, 1), 2);
  EXPECT_EQ(ranges[0].End_Pos, 12);

  TRange_Array single{{5, 4}};
  EXPECT_EQ(NormalizeRanges(single, 0), 0);
  EXPECT_TRUE(single.empty());
}

TEST(Ranges, FragmentOverlapCountsSharedSectors) {
  const Tfile_fragment a{10, 100, int64_t{100} * 2048};  // sectors 10-109
  const Tfile_fragment inner{20, 5, int64_t{5} * 2048};  // 20-24, inside a
  const Tfile_fragment after{110, 10, 1};                // touches a's end
  const Tfile_fragment tail{100, 20, 1};                 // 100-119
  EXPECT_EQ(FragmentOverlapSectors(a, inner), 5);
  EXPECT_EQ(FragmentOverlapSectors(inner, a), 5);
  EXPECT_EQ(FragmentOverlapSectors(a, after), 0);
  EXPECT_EQ(FragmentOverlapSectors(a, tail), 10);
  EXPECT_EQ(FragmentOverlapSectors(a, a), 0);  // the same record
  EXPECT_FALSE(FragmentsIntersect(a, a));

  // Extents at the top of the 32-bit sector range do not wrap around.
  const Tfile_fragment top{0xFFFFFFF0u, 0x10, 1};
  const Tfile_fragment low{0, 16, 1};
  EXPECT_FALSE(FragmentsIntersect(top, low));

  EXPECT_TRUE(FragmentsOverlap({a}, {after, inner}));
  EXPECT_FALSE(FragmentsOverlap({a}, {after}));
  EXPECT_EQ(FragmentsOverlapSize({a, after}, {inner, tail}), 5 + 10 + 10);
}

}  // namespace
