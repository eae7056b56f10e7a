#pragma once
// The 80-bit x87 extended-precision number as the settings store floats: 10 bytes,
// little-endian, a 64-bit mantissa with an explicit integer bit, then 15 exponent bits
// biased by 16383 and the sign bit. Converted by bit arithmetic, so the bytes are the
// same on every processor.

#include <array>
#include <cstdint>
#include <span>

using TExtended80 = std::array<uint8_t, 10>;

// Exact: every single-precision value (zeros, subnormals, infinities, NaNs) has one.
TExtended80 ExtendedFromFloat(float value);
// Rounded to nearest, ties to even; too large gives an infinity, too small zero or a
// subnormal. A NaN keeps its sign and the top of its payload.
float FloatFromExtended(std::span<const uint8_t, 10> bytes);
