// What the line primitives write, in every variant the host has; the blend and mix results
// against their formulas written out with signed arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "picture/simd/LinePrimitives.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Runs each test body once per level against that level's own table from LinePrimitivesAt, which
// leaves the process-wide level unfixed.
class LinePrimitivesValues : public ::testing::TestWithParam<ESimdLevel> {
 protected:
  void SetUp() override {
    table_ = LinePrimitivesAt(GetParam());
    // Skipping in SetUp keeps the body from running, so T() does not dereference a null table.
    if (!table_) GTEST_SKIP() << SimdLevelName(GetParam()) << " is not available on this processor";
  }
  const TLinePrimitives& T() const { return *table_; }
  const TLinePrimitives* table_ = nullptr;
};

TEST_P(LinePrimitivesValues, FillsWriteTheirCellsAndNothingMore) {
  TBytes d(40, 0xEE);
  // Starts at an odd offset on purpose. Seven cells cover bytes 1 to 14, so bytes 0 and 15 must
  // keep their filler.
  T().FillLine16(d.data() + 1, 7, 0x12341234);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d[1 + 2 * i] | d[2 + 2 * i] << 8, 0x1234) << i;
  EXPECT_EQ(d[0], 0xEE);
  EXPECT_EQ(d[15], 0xEE);

  d.assign(40, 0xEE);
  // The top byte 0xFF belongs to no pixel and must not be written. Ten pixels take 30 bytes, which
  // makes byte 30 the guard.
  T().FillLine24(d.data(), 10, 0xFF332211);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ((TBytes{d[3 * i], d[3 * i + 1], d[3 * i + 2]}), (TBytes{0x11, 0x22, 0x33}));
  EXPECT_EQ(d[30], 0xEE);

  d.assign(40, 0xEE);
  T().FillLine32(d.data(), 3, 0x04030201);
  // Compares 13 bytes, one past the three pixels, to catch an overrun.
  EXPECT_EQ(TBytes(d.begin(), d.begin() + 13), (TBytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 0xEE}));

  d.assign(40, 0xEE);
  // Channel 2 of two pixels is bytes 2 and 6; the other bytes keep their filler.
  T().SetChannel32(d.data(), 2, 2, 7);
  EXPECT_EQ(TBytes(d.begin(), d.begin() + 9), (TBytes{0xEE, 0xEE, 7, 0xEE, 0xEE, 0xEE, 7, 0xEE, 0xEE}));
}

TEST_P(LinePrimitivesValues, MoveLineAllowsOverlapAndNoAlignment) {
  TBytes b(100);
  for (int i = 0; i < 100; ++i) b[i] = uint8_t(i);
  // The destination starts 2 bytes after the source, so a plain forward copy would read bytes it
  // had already overwritten.
  T().MoveLine(b.data() + 1, b.data() + 3, 90);
  for (int i = 0; i < 90; ++i) ASSERT_EQ(b[3 + i], i + 1);
}

TEST_P(LinePrimitivesValues, SubsampleAveragesRoundDown) {
  // The blocks sum to 100 / 4 = 25 and 24 / 4 = 6, then to 7 / 2 in a row and in a column, where
  // dropping the half gives 3 and rounding up would give 4.
  const struct {
    uint32_t xs, ys;
    TBytes rows;  // two rows of 4 bytes, stride 4
    uint8_t want;
  } cases[] = {
      {2, 0, {10, 20, 30, 40, 0, 0, 0, 0}, 25}, {1, 1, {0, 4, 0, 0, 8, 12, 0, 0}, 6},
      {1, 0, {3, 4, 0, 0, 0, 0, 0, 0}, 3},      {0, 1, {3, 0, 0, 0, 4, 0, 0, 0}, 3},
      {0, 0, {9, 0, 0, 0, 0, 0, 0, 0}, 9},
  };
  for (const auto& c : cases) {
    uint8_t out = 0xEE;
    T().SubsampleLine(c.rows.data(), &out, 1, 4, c.xs, c.ys);
    EXPECT_EQ(out, c.want) << c.xs << "," << c.ys;
  }
  // 4 x 4 blocks, 40 of them so every variant takes whole steps too.
  TBytes rows(640);
  // Four rows of 160 bytes. A byte holds the number of its 4-byte column group, and one byte in
  // four is raised by 1, so block b sums to 16b + 4 and must floor to b.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i % 160 / 4 + (i % 4 == 3 ? 1 : 0));
  TBytes out(40);
  T().SubsampleLine(rows.data(), out.data(), 40, 160, 2, 2);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(out[i], i) << i;  // (16i + 4) / 16
  // Unsupported pairs write nothing.
  for (auto [xs, ys] : {std::pair{0u, 2u}, {2u, 1u}, {3u, 3u}, {1u, 2u}}) {
    TBytes dst(40, 0xEE);
    T().SubsampleLine(rows.data(), dst.data(), 40, 160, xs, ys);
    EXPECT_EQ(dst, TBytes(40, 0xEE)) << xs << "," << ys;
  }
}

TEST_P(LinePrimitivesValues, SplitLineDeinterleaves) {
  // The counts fall below, on and just past 16 and go past 32, so vector variants run through tail
  // only, whole steps only, and both together.
  for (uint32_t pairs : {1u, 3u, 15u, 16u, 17u, 33u, 64u}) {
    TBytes src(size_t{2} * pairs), u(pairs + 1, 0xEE), v(pairs + 1, 0xEE);
    // Even bytes run from 0 to 63 and odd ones from 200 down to 137, so a byte sent to the wrong
    // output cannot match.
    for (size_t i = 0; i < pairs; ++i) src[2 * i] = uint8_t(i), src[2 * i + 1] = uint8_t(200 - i);
    T().SplitLine(src.data(), u.data(), v.data(), pairs);
    for (uint32_t i = 0; i < pairs; ++i) ASSERT_EQ((std::pair{u[i], v[i]}), (std::pair{uint8_t(i), uint8_t(200 - i)}));
    EXPECT_EQ(u[pairs], 0xEE);
    EXPECT_EQ(v[pairs], 0xEE);
  }
}

// d + floor((s - d)(a + 1) / 256).
int Toward(int s, int d, int a) {
  // Integer division truncates toward zero, so a negative t is rounded away from zero by hand to
  // get the floor. With s = 0, d = 1, a = 127, t is -128 and the result is 1 - 1 = 0, where plain
  // division would leave 1.
  const int t = (s - d) * (a + 1);
  return d + (t >= 0 ? t / 256 : -((-t + 255) / 256));
}

// Rounds the two products separately, as the kernels do; rounding their sum once could differ by
// 1.
int Rounded(int s, int d, int ws, int wd) { return ((s * ws + 128) >> 8) + ((d * wd + 128) >> 8); }

TEST_P(LinePrimitivesValues, ByteBlendsFollowTheirFormulas) {
  TBytes src(256);
  for (int s = 0; s < 256; ++s) src[s] = uint8_t(s);
  // Covers each source and alpha value, with d in steps of 5 that include both 0 and 255.
  for (int d = 0; d < 256; d += 5)
    for (int a = 0; a < 256; ++a) {
      const TBytes alpha(256, uint8_t(a));
      TBytes blend(256, uint8_t(d)), mix(256, uint8_t(d));
      T().BlendLine8(src.data(), blend.data(), 256, alpha.data());
      T().MixLine8(src.data(), mix.data(), 256, uint8_t(a));
      for (int s = 0; s < 256; ++s) {
        // Alpha 0 is expected apart because the formula alone can move d by one: Toward(10, 20, 0)
        // is 19.
        ASSERT_EQ(blend[s], a == 0 ? d : Toward(s, d, a)) << s << " " << d << " " << a;
        // Both end weights are exact here, while Rounded would turn 200 into 199.
        ASSERT_EQ(mix[s], a == 0 ? d : a == 255 ? s : Rounded(s, d, a, 255 - a)) << s << " " << d << " " << a;
      }
    }
}

TEST_P(LinePrimitivesValues, PixelBlendsKeepAtZeroCopyAtFull) {
  // Source alpha 0, 255 and 128 in the top byte; the Lsb blend reads the low byte instead.
  const uint32_t src[3] = {0x00112233, 0xFF445566, 0x80FF0001};
  const uint32_t dst[3] = {0x99AABBCC, 0x99AABBCC, 0x40000080};
  uint32_t out[3];
  std::copy(dst, dst + 3, out);
  // The third pixel works out to 0x60800041: 64 + 32 in the top byte, 128 + 0 next, then 0, and 1
  // + 64 in the low byte.
  T().BlendLine32Msb(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(out), 3);
  EXPECT_EQ(out[0], dst[0]);
  EXPECT_EQ(out[1], src[1]);
  // Each byte ((s * 128 + 128) >> 8) + ((d * 127 + 128) >> 8).
  EXPECT_EQ(out[2], uint32_t(Rounded(0x80, 0x40, 128, 127) << 24 | Rounded(0xFF, 0, 128, 127) << 16 |
                             Rounded(0, 0, 128, 127) << 8 | Rounded(1, 0x80, 128, 127)));

  // The top bytes 0x11 and 0x44 would neither keep nor copy, so taking alpha from the wrong end
  // fails both checks.
  const uint32_t lsb[2] = {0x11223300, 0x445566FF};
  std::copy(dst, dst + 2, out);
  T().BlendLine32Lsb(reinterpret_cast<const uint8_t*>(lsb), reinterpret_cast<uint8_t*>(out), 2);
  EXPECT_EQ(out[0], dst[0]);
  EXPECT_EQ(out[1], lsb[1]);

  // A master of 255 keeps the pixel's alpha; 0 leaves everything.
  std::copy(dst, dst + 3, out);
  T().BlendLine32MasterMsb(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(out), 3, 255);
  EXPECT_EQ(out[1], src[1]);
  std::copy(dst, dst + 3, out);
  // With a master of 0 even the source pixel of alpha 255 must leave the destination alone.
  T().BlendLine32MasterMsb(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(out), 3, 0);
  EXPECT_TRUE(std::equal(out, out + 3, dst));
  // MixLine32 at 255 is a copy.
  std::copy(dst, dst + 3, out);
  T().MixLine32(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(out), 3, 255);
  EXPECT_TRUE(std::equal(out, out + 3, src));
}

TEST(LinePrimitivesTest, SplitInterleavedLinesAdvancesEachPointerByItsStride) {
  // Two lines of 3 pairs in rows of 8 bytes, into planes of strides 4 and 5.
  const TBytes src = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // The planes hold two lines of 4 and 5 bytes, so the zeros left after 3 outputs show that the
  // stride gaps stay unwritten.
  TBytes u(8, 0), v(10, 0);
  // Goes through LinePrimitives(), so unlike the tests above it binds the process's level.
  SplitInterleavedLines(src.data(), 8, u.data(), 4, v.data(), 5, 3, 2);
  EXPECT_EQ(u, (TBytes{1, 3, 5, 0, 7, 9, 11, 0}));
  EXPECT_EQ(v, (TBytes{2, 4, 6, 0, 0, 8, 10, 12, 0, 0}));
}

// SIMD_AVX512 is left out because LinePrimitivesAt gives it the same table as SIMD_AVX2.
INSTANTIATE_TEST_SUITE_P(Levels, LinePrimitivesValues, ::testing::Values(SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the dot
                           // in "sse4.1" rules out using SimdLevelName directly.
                           return std::string(SimdLevelName(info.param)) == "sse4.1" ? "Sse41"
                                  : info.param == SIMD_AVX2                          ? "Avx2"
                                                                                     : "Plain";
                         });

}  // namespace
