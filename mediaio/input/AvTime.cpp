/*
 * Converts times between time bases in whole numbers. Both microsecond helpers go through
 * RescaleTime with 1/AV_TIME_BASE on one side.
 */
#include "mediaio/input/AvTime.h"

#include <limits>

int64_t RescaleTime(int64_t value, AVRational from, AVRational to) {
  if (value == AV_NOPTS_VALUE || from.num == 0 || from.den == 0 || to.num == 0 || to.den == 0) return AV_NOPTS_VALUE;
  __int128 num = static_cast<__int128>(value) * from.num * to.den;
  __int128 den = static_cast<__int128>(from.den) * to.num;
  // The rounding below needs a positive divisor, so a negative sign moves to the numerator.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const __int128 half = den / 2;
  // Division cuts toward zero, so a negative value is rounded by its magnitude: -3 from 1/2 to 1/1
  // gives -((3 + 1) / 2) = -2.
  const __int128 q = num >= 0 ? (num + half) / den : -((-num + half) / den);
  constexpr int64_t top = std::numeric_limits<int64_t>::max();
  // The lowest value is the "no time" mark; a real time never rescales onto it.
  if (q > top) return top;
  if (q <= -static_cast<__int128>(top)) return -top;
  return static_cast<int64_t>(q);
}

int64_t ToMicroseconds(int64_t value, AVRational time_base) { return RescaleTime(value, time_base, {1, AV_TIME_BASE}); }

int64_t FromMicroseconds(int64_t microseconds, AVRational time_base) {
  return RescaleTime(microseconds, {1, AV_TIME_BASE}, time_base);
}
