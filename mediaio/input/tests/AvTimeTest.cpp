// Rescaled times against FFmpeg's own av_rescale_q, and the "no time" mark.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "mediaio/input/AvTime.h"

TEST(RescaleTime, RoundsAsFfmpegDoes) {
  const AVRational us{1, AV_TIME_BASE};
  const struct {
    int64_t value;
    AVRational from;
  } rows[] = {
      {0, {1, 90000}},
      {1, {1, 90000}},
      {-1, {1, 90000}},
      {45, {1, 90000}},
      {3, {1, 44100}},
      {-3, {1, 44100}},
      {1001, {1, 30000}},
      {123456789012, {1, 90000}},
      {7, {2, 3}},
      {-7, {2, 3}},
      {123456789012345, {1, 48000}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(ToMicroseconds(row.value, row.from), av_rescale_q(row.value, row.from, us));
    EXPECT_EQ(FromMicroseconds(row.value, row.from), av_rescale_q(row.value, us, row.from));
  }
}

TEST(RescaleTime, NoTimeAndUnusableBasesGiveNoTimeAndHugeValuesSaturate) {
  EXPECT_EQ(ToMicroseconds(AV_NOPTS_VALUE, {1, 90000}), AV_NOPTS_VALUE);
  EXPECT_EQ(ToMicroseconds(5, {1, 0}), AV_NOPTS_VALUE);
  EXPECT_EQ(ToMicroseconds(5, {0, 1}), AV_NOPTS_VALUE);
  // av_rescale_q wraps these onto the "no time" mark; a time read from a file must not.
  EXPECT_EQ(ToMicroseconds(INT64_MAX / 2, {1, 48000}), INT64_MAX);
  EXPECT_EQ(ToMicroseconds(INT64_MAX, {1000, 1}), INT64_MAX);
  // Never onto the mark itself.
  EXPECT_EQ(ToMicroseconds(INT64_MIN + 1, {1000, 1}), -INT64_MAX);
}
