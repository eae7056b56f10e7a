/*
 * Reduces 64-bit fractions to ones whose parts fit an int. Multiplication, division and conversion
 * from double prepare a numerator and a denominator, leave the rest to ReduceRational and drop its
 * exact flag.
 */
#include "media/ff/Rational.h"

#include <climits>
#include <algorithm>
#include <cmath>

int64_t Int64Abs(int64_t v) { return v < 0 ? -v : v; }

int64_t Int64Gcd(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

AVRational ReduceRational(int64_t num, int64_t den, int64_t max, bool& exact) {
  if (max > INT_MAX) max = INT_MAX;
  if (max < 1) max = 1;
  // Magnitudes in unsigned arithmetic: INT64_MIN has no signed absolute value.
  const bool negative = (num < 0) != (den < 0);
  uint64_t n = num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
  uint64_t d = den < 0 ? 0 - static_cast<uint64_t>(den) : static_cast<uint64_t>(den);
  uint64_t g = n, r = d;
  while (r != 0) {
    const uint64_t t = g % r;
    g = r;
    r = t;
  }
  if (g != 0) {
    n /= g;
    d /= g;
  }
  const uint64_t m = static_cast<uint64_t>(max);
  uint64_t a0n = 0, a0d = 1, a1n = 1, a1d = 0;
  // Both parts fit already: d = 0 skips the loop and makes exact true, so -6/4 arrives here as 3/2
  // and leaves as -3/2.
  if (n <= m && d <= m) {
    a1n = n;
    a1d = d;
    d = 0;
  }
  while (d != 0) {
    uint64_t x = n / d;
    const uint64_t next = n - d * x;
    // Unsigned: a product that overflows is far above max either way.
    const bool over = (a1n != 0 && x > (m - a0n) / a1n) || (a1d != 0 && x > (m - a0d) / a1d);
    if (over) {
      if (a1n) x = (m - a0n) / a1n;
      if (a1d) x = std::min(x, (m - a0d) / a1d);
      // The semi-convergent when it is closer than the last convergent.
      using u128 = unsigned __int128;
      // For 22/7 the last convergent is 3/1. With max 20, x is cut from 7 to 6, and 12 > 7 accepts
      // 19/6; with max 5 it is cut to 1, and 2 > 7 fails, so 3/1 stays.
      if (u128{d} * (2 * u128{x} * a1d + a0d) > u128{n} * a1d) {
        a1n = x * a1n + a0n;
        a1d = x * a1d + a0d;
      }
      break;
    }
    const uint64_t a2n = x * a1n + a0n, a2d = x * a1d + a0d;
    a0n = a1n;
    a0d = a1d;
    a1n = a2n;
    a1d = a2d;
    n = d;
    d = next;
  }
  exact = d == 0;
  const int sign = negative ? -1 : 1;
  return {sign * static_cast<int>(a1n), static_cast<int>(a1d)};
}

AVRational MulRational(AVRational a, AVRational b) {
  bool exact;
  return ReduceRational(int64_t{a.num} * b.num, int64_t{a.den} * b.den, INT_MAX, exact);
}

AVRational DivRational(AVRational a, AVRational b) { return MulRational(a, {b.den, b.num}); }

AVRational DoubleToRational(int64_t max, double x) {
  if (std::isnan(x)) return {0, 0};
  if (std::fabs(x) > INT_MAX + 3.0) return {x < 0 ? -1 : 1, 0};
  // Scales x as far as 64 bits allow: 25 has exponent 4, so den is 2^57 and the product stays
  // below 2^62. The 1e-20 keeps log2 finite for zero.
  const int exponent = std::max(0, static_cast<int>(std::log2(std::fabs(x) + 1e-20)));
  const int64_t den = int64_t{1} << (61 - exponent);
  bool exact;
  // floor, not a cast: a cast would round a negative value a step toward zero.
  return ReduceRational(static_cast<int64_t>(std::floor(x * static_cast<double>(den) + 0.5)), den, max, exact);
}
