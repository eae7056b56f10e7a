#include "foundation/settings/Extended80.h"

#include <bit>

namespace {

constexpr int kExtendedBias = 16383;
constexpr int kFloatBias = 127;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

}  // namespace

TExtended80 ExtendedFromFloat(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint16_t sign = (bits >> 31) ? 0x8000 : 0;
  const int exponent = static_cast<int>((bits >> 23) & 0xFF);
  const uint32_t fraction = bits & 0x7FFFFF;

  uint64_t mantissa = 0;
  uint16_t biased = 0;
  if (exponent == 0xFF) {
    biased = 0x7FFF;
    mantissa = kIntegerBit | (uint64_t{fraction} << 40);
  } else if (exponent != 0) {
    biased = static_cast<uint16_t>(exponent - kFloatBias + kExtendedBias);
    mantissa = kIntegerBit | (uint64_t{fraction} << 40);
  } else if (fraction != 0) {
    // A subnormal float is a normal extended number: shift its leading one up.
    const int shift = std::countl_zero(uint64_t{fraction} << 40);
    mantissa = (uint64_t{fraction} << 40) << shift;
    biased = static_cast<uint16_t>(1 - kFloatBias + kExtendedBias - shift);
  }

  TExtended80 out{};
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(mantissa >> (8 * i));
  const uint16_t top = sign | biased;
  out[8] = static_cast<uint8_t>(top);
  out[9] = static_cast<uint8_t>(top >> 8);
  return out;
}

float FloatFromExtended(std::span<const uint8_t, 10> bytes) {
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | bytes[static_cast<size_t>(i)];
  const uint16_t top = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  const uint32_t sign = (top & 0x8000) ? 0x80000000u : 0;
  const int biased = top & 0x7FFF;

  if (biased == 0x7FFF) {
    const uint64_t payload = mantissa & ~kIntegerBit;
    if (payload == 0) return std::bit_cast<float>(sign | 0x7F800000u);
    // Quiet NaN with as much of the payload as fits.
    return std::bit_cast<float>(sign | 0x7FC00000u | static_cast<uint32_t>((payload >> 40) & 0x3FFFFF));
  }
  if (mantissa == 0) return std::bit_cast<float>(sign);

  // Normalise (a pseudo-denormal or unnormal has no integer bit), then place the value
  // as a float with an exponent e such that value = mantissa * 2^(e - 63).
  const int lead = std::countl_zero(mantissa);
  mantissa <<= lead;
  int exponent = (biased == 0 ? 1 : biased) - kExtendedBias - lead;  // of the leading one

  int floatExp = exponent + kFloatBias;
  // Bits to drop from the 64-bit mantissa to keep 24 (fewer for subnormals).
  int drop = 40;
  if (floatExp <= 0) {
    drop += 1 - floatExp;
    floatExp = 0;
  }
  if (drop > 64) return std::bit_cast<float>(sign);  // below half the smallest subnormal

  uint64_t kept = drop == 64 ? 0 : mantissa >> drop;
  const uint64_t rest = drop == 64 ? mantissa : mantissa << (64 - drop);
  constexpr uint64_t kHalf = kIntegerBit;
  if (rest > kHalf || (rest == kHalf && (kept & 1))) ++kept;

  if (floatExp == 0) {
    // Subnormal; rounding up may carry into the smallest normal, which the bits express.
    return std::bit_cast<float>(sign | static_cast<uint32_t>(kept));
  }
  if (kept == (uint64_t{1} << 24)) {
    kept >>= 1;
    ++floatExp;
  }
  if (floatExp >= 0xFF) return std::bit_cast<float>(sign | 0x7F800000u);
  return std::bit_cast<float>(sign | (static_cast<uint32_t>(floatExp) << 23) | static_cast<uint32_t>(kept & 0x7FFFFF));
}
