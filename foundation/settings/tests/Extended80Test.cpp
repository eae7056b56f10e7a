/*
 * Checks the conversion between float and the 10-byte extended format in both directions. A few
 * byte patterns worked out by hand hold on each platform; the larger runs compare with the
 * processor's own long double where that is the x87 format. Results are compared as bit patterns,
 * because == would take -0.0 for 0.0 and fail on NaN.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstring>
#include <limits>
#include <random>

#include "foundation/settings/Extended80.h"

namespace {

// Takes the bytes in storage order, lowest mantissa byte first and sign with exponent last. At
// most 10 may be given, as std::copy does not check the room in out.
TExtended80 Bytes(std::initializer_list<uint8_t> b) {
  TExtended80 out{};
  std::copy(b.begin(), b.end(), out.begin());
  return out;
}

// The processor's own 80-bit format, where long double is it.
constexpr bool kX87LongDouble = LDBL_MANT_DIG == 64 && sizeof(long double) >= 10;

// Copies only the 10 value bytes; a long double is often 12 or 16 bytes long, and the rest is
// padding.
TExtended80 HardwareBytes(long double value) {
  TExtended80 out{};
  std::memcpy(out.data(), &value, 10);
  return out;
}

long double FromBytes(const TExtended80& bytes) {
  long double value = 0;
  std::memcpy(&value, bytes.data(), 10);
  return value;
}

TEST(Extended80, HandComputedBytes) {
  const struct {
    float value;
    TExtended80 bytes;
  } cases[] = {
      {0.0f, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00})},
      {-0.0f, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80})},
      // 12.5 = 1.5625 * 2^3: mantissa 1100 1000 ..., exponent 16383 + 3 = 0x4002.
      {12.5f, Bytes({0, 0, 0, 0, 0, 0, 0, 0xC8, 0x02, 0x40})},
      // -1: integer bit only, exponent 0x3FFF with the sign bit.
      {-1.0f, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF})},
      // 48 = 1.5 * 2^5: exponent 0x4004.
      {48.0f, Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0, 0x04, 0x40})},
      {std::numeric_limits<float>::infinity(), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})},
      // The smallest subnormal float, 2^-149, is a normal extended number.
      {std::numeric_limits<float>::denorm_min(), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x6A, 0x3F})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedFromFloat(c.value), c.bytes) << c.value;
    const float back = FloatFromExtended(c.bytes);
    EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(c.value)) << c.value;
  }
}

TEST(Extended80, EveryKindOfFloatRoundTripsByteExactAndMatchesTheProcessor) {
  std::mt19937 random(20261215);
  // The edges by hand: smallest and largest subnormal, smallest normal, largest finite, some
  // negatives, and NaNs of both kinds. The fixed seed makes the random patterns the same in each
  // run.
  std::vector<uint32_t> patterns{0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF, 0x80000001,
                                 0xFF7FFFFF, 0x3F800001, 0x7FC00000, 0xFFC00001, 0x7F800001};
  for (int i = 0; i < 200000; ++i) patterns.push_back(random());
  for (uint32_t bits : patterns) {
    const float value = std::bit_cast<float>(bits);
    const TExtended80 ext = ExtendedFromFloat(value);
    const float back = FloatFromExtended(ext);
    if (value != value) {
      // Only NaN differs from itself. Its payload bits may change on the way, so neither the bits
      // nor the hardware form are compared.
      EXPECT_NE(back, back);
      continue;
    }
    ASSERT_EQ(std::bit_cast<uint32_t>(back), bits) << std::hex << bits;
    if constexpr (kX87LongDouble) {
      ASSERT_EQ(ext, HardwareBytes(static_cast<long double>(value))) << std::hex << bits;
    }
  }
}

TEST(Extended80, NarrowingRoundsLikeTheProcessor) {
  if constexpr (!kX87LongDouble) GTEST_SKIP() << "long double is not the x87 format here";
  std::mt19937_64 random(7);
  std::vector<TExtended80> cases;
  // Random mantissas over the whole float range and beyond, halfway cases included.
  for (int i = 0; i < 200000; ++i) {
    // The top bit is the explicit integer bit of the format; setting it makes each case a normal
    // extended number.
    const uint64_t mantissa = random() | (uint64_t{1} << 63);
    // Powers from -160 to 159 reach past both ends of float, whose smallest subnormal is 2^-149
    // and whose largest power is 127, so underflow to zero and overflow to infinity are covered.
    const int exponent = 16383 - 160 + static_cast<int>(random() % 320);
    TExtended80 b{};
    for (int k = 0; k < 8; ++k) b[static_cast<size_t>(k)] = static_cast<uint8_t>(mantissa >> (8 * k));
    const uint16_t top = static_cast<uint16_t>(exponent | ((random() & 1) ? 0x8000 : 0));
    b[8] = static_cast<uint8_t>(top);
    b[9] = static_cast<uint8_t>(top >> 8);
    cases.push_back(b);
    // The same value cut to exactly halfway between two floats (or two subnormals).
    const int keep = exponent - 16383 >= -126 ? 24 : std::max(0, 24 - (-126 - (exponent - 16383)));
    // keep is the number of mantissa bits a float has at this power: 24 for normals, one less for
    // each step below -126, so 20 at -130 and 1 at -149. At 0 there is no bit left to round to.
    if (keep > 0 && keep < 63) {
      // Leaves keep + 1 bits and sets the last one, which is worth half a unit of the float's last
      // place. With keep 24 the shift is 39. Such ties show whether rounding goes to even.
      const uint64_t half = (mantissa >> (63 - keep) | 1) << (63 - keep);
      for (int k = 0; k < 8; ++k) b[static_cast<size_t>(k)] = static_cast<uint8_t>(half >> (8 * k));
      cases.push_back(b);
    }
  }
  for (const TExtended80& b : cases) {
    const float expected = static_cast<float>(FromBytes(b));
    ASSERT_EQ(std::bit_cast<uint32_t>(FloatFromExtended(b)), std::bit_cast<uint32_t>(expected));
  }
}

}  // namespace
