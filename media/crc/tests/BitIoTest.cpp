/*
 * Checks that the bit writer and reader agree with each other and stop at the end of their
 * buffers. The round trips use random values from a fixed seed, so a failure repeats. The end
 * cases compare against fixed bytes, with sizes that stop inside a byte and with a null buffer.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "media/crc/BitReader.h"
#include "media/crc/BitWriter.h"

namespace {

TEST(BitIo, EveryWidthRoundTripsAtEveryAlignment) {
  std::mt19937 random(11);
  for (int width = 1; width <= 32; ++width) {
    for (int offset = 0; offset < 8; ++offset) {
      std::array<uint8_t, 64> buffer{};
      TBitWriter w(buffer.data(), buffer.size() * 8);
      // Shifts the values off the byte boundary by 0 to 7 bits; the reader skips as many.
      w.PutBits(0, offset);
      std::vector<uint32_t> values;
      const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
      while (w.GetBitsCount() + width <= buffer.size() * 8) {
        values.push_back(static_cast<uint32_t>(random()) & mask);
        w.PutBits(values.back(), width);
      }
      TBitReader r(buffer.data(), buffer.size() * 8);
      r.SkipBits(offset);
      for (uint32_t v : values) ASSERT_EQ(r.GetBits(width), v) << width << "/" << offset;
    }
  }
}

TEST(BitIo, EndsOfTheBuffer) {
  const uint8_t bytes[] = {0xA5, 0xF0};
  TBitReader r(bytes, 13);
  r.SkipBits(8);
  EXPECT_EQ(r.GetBits(12), 0x1Eu);  // the 5 bits left, 11110
  EXPECT_EQ(r.GetBit(), 0u);
  EXPECT_EQ(r.GetBitsCount(), 13u);
  r.SkipBits(100);
  EXPECT_EQ(r.GetBitsCount(), 13u);

  // The second byte has 4 bits left, 1111, which come out right-aligned as 0x0F.
  TBitReader bytewise(bytes, 12);
  uint8_t out[4] = {};
  EXPECT_EQ(bytewise.ReadBitBytes(out, 4), 2u);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[1], 0x0F);

  std::array<uint8_t, 2> zero{};
  TBitWriter w(zero.data(), 16);
  // Bits 6, 7 and 8 become 1, 0 and 1, crossing into the second byte.
  w.SetBitsCount(6);
  w.PutBits(1, 1);
  w.PutBits(0, 1);
  w.PutBits(1, 1);
  EXPECT_EQ(zero[0], 0x02);
  EXPECT_EQ(zero[1], 0x80);

  std::array<uint8_t, 2> ones{0xFF, 0xFF};
  TBitWriter keep(ones.data(), 12);
  keep.SetBitsCount(4);
  keep.PutBits(0, 16);  // stops at bit 12, the rest stays
  EXPECT_EQ(ones[0], 0xF0);
  EXPECT_EQ(ones[1], 0x0F);

  TBitReader none(nullptr, 100);
  EXPECT_FALSE(none.Valid());
  EXPECT_EQ(none.GetBits(8), 0u);
}

}  // namespace
