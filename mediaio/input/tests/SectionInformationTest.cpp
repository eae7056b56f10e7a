// The windows in which a section takes a packet time.
#include <gtest/gtest.h>

#include "mediaio/input/SectionInformation.h"

namespace {
// One second in microseconds, the unit of the times below.
constexpr int64_t kS = 1000000;
}

// Both limits are exclusive. After a first time of 10 s, 7 s is refused and one microsecond later
// is taken; 30 s is refused and one microsecond earlier is taken.
TEST(SectionStreamInformation, TakesTimesWithinThreeSecondsBackAndTwentyForward) {
  const struct {
    int64_t t;
    bool taken;
  } rows[] = {{10 * kS, true},  {8 * kS, true},      {7 * kS, false},   {10 * kS - 3 * kS + 1, true},
              {30 * kS, false}, {30 * kS - 1, true}, {INT64_MAX, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.t);
    // A fresh object for each row, since a time that is taken moves First_DTS or Last_DTS.
    TSection_Stream_Information info;
    ASSERT_TRUE(info.Update(10 * kS));
    EXPECT_EQ(info.Update(row.t), row.taken);
    EXPECT_EQ(info.First_DTS, row.taken ? std::min(row.t, 10 * kS) : 10 * kS);
    EXPECT_EQ(info.Last_DTS, row.taken ? std::max(row.t, 10 * kS) : 10 * kS);
  }
}

// With the first stream at 5 s, the second may start less than 1 s before it or less than 35 s
// after it. An earlier start pulls base_DTS back, to 4 s + 1 in the second row; a later or refused
// one leaves it at 5 s.
TEST(SectionGlobalInformation, ANewStreamJoinsADiscoveringSectionOnlyNearItsStart) {
  const struct {
    int64_t t;
    bool taken;
    int64_t base;
  } rows[] = {{5 * kS, true, 5 * kS},
              {4 * kS + 1, true, 4 * kS + 1},
              {4 * kS, false, 5 * kS},
              {40 * kS - 1, true, 5 * kS},
              {40 * kS, false, 5 * kS}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.t);
    TSection_Global_Information section(2);
    ASSERT_TRUE(section.Accept(0, 5 * kS));
    EXPECT_EQ(section.state, TSection_State::SS_DISCOVERING);
    EXPECT_EQ(section.Accept(1, row.t), row.taken);
    EXPECT_EQ(section.base_DTS, row.base);
  }
}

TEST(SectionGlobalInformation, MapsTimesOntoTheTimelineAndResetsWhole) {
  TSection_Global_Information section(1);
  section.Accept(0, 100 * kS);
  section.DTS_Offset = 7 * kS;
  // The time is taken relative to the base and then shifted: 101 - 100 + 7 = 8 s. The next line
  // expects 101 s as the latest time although only 100 s was accepted, so this call has to come
  // first.
  EXPECT_EQ(section.TimelineTime(0, 101 * kS), 8 * kS);
  EXPECT_EQ(section.LatestTime(), 101 * kS);
  section.Reset();
  EXPECT_EQ(section.state, TSection_State::SS_NEW);
  EXPECT_FALSE(section.streams[0].initialized);
  EXPECT_EQ(section.DTS_Offset, 0);
}
