#pragma once
// 64-bit rational arithmetic for time bases and frame rates.

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

int64_t Int64Abs(int64_t v);
// Euclid; gcd(a, 0) = a.
int64_t Int64Gcd(int64_t a, int64_t b);

// num/den reduced so that neither part exceeds max (at most 2^31 - 1), by continued
// fractions: the exact fraction when it fits, else the closest convergent or
// semi-convergent. exact tells which.
AVRational ReduceRational(int64_t num, int64_t den, int64_t max, bool& exact);
AVRational MulRational(AVRational a, AVRational b);
AVRational DivRational(AVRational a, AVRational b);
// The fraction nearest x with parts up to max; NaN gives 0/0 and a value beyond the
// 32-bit range +-1/0.
AVRational DoubleToRational(int64_t max, double x);
