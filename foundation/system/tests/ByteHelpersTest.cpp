/*
 * Pins down the rounding, byte-swapping and block-comparing helpers with small worked values,
 * chiefly at the edges: zero, exact multiples, 32-bit wrap and empty blocks.
 */
#include <gtest/gtest.h>

#include <array>

#include "foundation/system/ByteHelpers.h"

TEST(ByteHelpers, AlignUpRoundsToPowerOfTwo) {
  struct Case {
    uint32_t value, alignment, expected;
  };
  for (const Case& c : {Case{0, 2048, 0}, Case{1, 2048, 2048}, Case{2048, 2048, 2048}, Case{2049, 2048, 4096},
                        Case{7, 1, 7}, Case{4095, 16, 4096}}) {
    EXPECT_EQ(AlignUp(c.value, c.alignment), c.expected) << c.value << " " << c.alignment;
  }
  // 32-bit arithmetic: a value near the top wraps to 0, as the field's width gives.
  EXPECT_EQ(AlignUp(0xFFFFF001u, 4096), 0u);
}

TEST(ByteHelpers, AlignUp64TakesAlignmentFirstAndKeepsUpperBits) {
  EXPECT_EQ(AlignUp64(2048, 1), 2048);
  EXPECT_EQ(AlignUp64(16, 0x1'0000'0001LL), 0x1'0000'0010LL);
  // 5,000,000,000 leaves 512 over a multiple of 2048, so 1536 is added. The value needs more than
  // 32 bits, so a narrower intermediate step would show.
  EXPECT_EQ(AlignUp64(2048, 5'000'000'000LL), 5'000'001'536LL);
  EXPECT_EQ(AlignUp64(1, 5'000'000'001LL), 5'000'000'001LL);
}

TEST(ByteHelpers, Swaps) {
  EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
  // -2 is 0xFFFFFFFE; reversed, its low byte FE comes to the top.
  EXPECT_EQ(ByteSwapInt32(-2), static_cast<int32_t>(0xFEFFFFFFu));
  EXPECT_EQ(ByteSwap16(0xA1B2), 0xB2A1);
  std::array<uint16_t, 3> words{0x0102, 0x0304, 0xFF00};
  SwapWordsInPlace(words.data(), 2);
  EXPECT_EQ(words, (std::array<uint16_t, 3>{0x0201, 0x0403, 0xFF00}));  // count respected
  std::array<uint16_t, 2> copy{};
  // The words were swapped in place above, so swapping them into the copy restores the first
  // values.
  CopyByteSwapped16(words.data(), copy.data(), 2);
  EXPECT_EQ(copy, (std::array<uint16_t, 2>{0x0102, 0x0304}));
}

TEST(ByteHelpers, ByteBlockTests) {
  std::array<unsigned char, 16> a{}, b{};
  EXPECT_TRUE(SameBytes(a.data(), b.data(), 16));
  // The difference sits in the last byte, so comparing 16 bytes finds it and comparing 15 does
  // not.
  b[15] = 1;
  EXPECT_FALSE(SameBytes(a.data(), b.data(), 16));
  EXPECT_TRUE(SameBytes(a.data(), b.data(), 15));
  EXPECT_TRUE(SameBytes(nullptr, nullptr, 0));
  EXPECT_TRUE(IsZeroFilled(a.data(), 16));
  EXPECT_FALSE(IsZeroFilled(b.data(), 16));
  EXPECT_TRUE(IsZeroFilled(b.data(), 0));
  EXPECT_TRUE(IsInHalfOpenRange(5, 5, 6));
  EXPECT_FALSE(IsInHalfOpenRange(6, 5, 6));
  EXPECT_FALSE(IsInHalfOpenRange(4, 5, 6));
}
