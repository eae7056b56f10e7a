/*
 * Checks the rational helpers on fixed cases, then on thousands of random values with FFmpeg's
 * av_reduce and av_d2q as the reference. The generators have constant seeds, so a failure comes
 * back with the same values on the next run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "media/ff/Rational.h"

namespace {

// Compares the parts, not the value: 2/4 differs from 1/2, so a result that was not fully reduced
// fails.
bool operator==(AVRational a, AVRational b) { return a.num == b.num && a.den == b.den; }

TEST(Rational, Cases) {
  bool exact = false;
  EXPECT_TRUE(ReduceRational(-6, 4, 100, exact) == (AVRational{-3, 2}));
  EXPECT_TRUE(exact);
  EXPECT_TRUE(ReduceRational(6, -4, 100, exact) == (AVRational{-3, 2}));
  // The magnitude 2^63 does not fit, so the result is the nearest limit, -(2^31 - 1)/1, and exact
  // is false.
  EXPECT_TRUE(ReduceRational(INT64_MIN, 1, INT_MAX, exact).den != 0);
  EXPECT_FALSE(exact);
  // The product is 1/90000000000. Its denominator is too large, and 0 is nearer to it than 1/(2^31
  // - 1).
  EXPECT_TRUE(MulRational({1, 90000}, {1, 1000000}) == (AVRational{0, 1}));
  EXPECT_TRUE(DivRational({1, 2}, {3, 4}) == (AVRational{2, 3}));
  EXPECT_TRUE(DoubleToRational(INT_MAX, 30000.0 / 1001) == (AVRational{30000, 1001}));
  EXPECT_TRUE(DoubleToRational(65535, 30000.0 / 1001) == (AVRational{30000, 1001}));
  EXPECT_TRUE(DoubleToRational(INT_MAX, 0.5) == (AVRational{1, 2}));
  EXPECT_TRUE(DoubleToRational(INT_MAX, 25) == (AVRational{25, 1}));
  EXPECT_TRUE(DoubleToRational(INT_MAX, 1e300) == (AVRational{1, 0}));
  EXPECT_TRUE(DoubleToRational(INT_MAX, std::nan("")) == (AVRational{0, 0}));
  EXPECT_EQ(Int64Gcd(12, 0), 12);
  EXPECT_EQ(Int64Gcd(12, 18), 6);
  EXPECT_EQ(Int64Abs(-5), 5);
}

TEST(Rational, ReduceAgreesWithFfmpeg) {
  std::mt19937_64 random(5);
  for (int i = 0; i < 20000; ++i) {
    // num runs from -2^27 to 2^27 - 1 and den from 1 to 2^28, so den is never zero. With max at
    // 65535 or less, many fractions do not fit and take the approximating path.
    const int64_t num = static_cast<int64_t>(random() % (int64_t{1} << 28)) - (int64_t{1} << 27);
    const int64_t den = static_cast<int64_t>(random() % (int64_t{1} << 28)) + 1;
    const int64_t max = static_cast<int64_t>(random() % 65535) + 1;
    int en = 0, ed = 0;
    const int ffExact = av_reduce(&en, &ed, num, den, max);
    bool exact = false;
    const AVRational r = ReduceRational(num, den, max, exact);
    ASSERT_TRUE(r == (AVRational{en, ed})) << num << "/" << den << " max " << max;
    ASSERT_EQ(exact, ffExact != 0);
  }
}

// Negative values round like positive ones: the nearest fraction, not one a step toward
// zero. 2^-61 * (2^29 + 0.7) is the smallest step that reaches 1/(2^31 - 1). Under a
// smaller maximum FFmpeg retries a value that comes out 0 with the largest one; this does not.
TEST(Rational, DoubleAgreesWithFfmpegForBothSigns) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::vector<double> values = {std::ldexp((1 << 29) + 0.7, -61), 0.5, 30000.0 / 1001, 1e-15};
  // Exponents from -70 to 9: from values far too small for any 31-bit denominator up to just under
  // 1024.
  for (int i = 0; i < 2000; ++i) values.push_back(std::ldexp(mantissa(random), static_cast<int>(random() % 80) - 70));
  for (const double v : values) {
    for (const double x : {v, -v}) {
      ASSERT_TRUE(DoubleToRational(INT_MAX, x) == av_d2q(x, INT_MAX)) << x;
    }
  }
}

}  // namespace
