// Every variant the host runs gives the plain loops' values exactly, on random banks and
// awkward widths, and writes nothing past its last output; plus the loops' fixed points.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "picture/scale/QelKernels.h"
#include "picture/scale/ResampleLoops.h"

namespace {

// Elements added behind the expected output and filled with a known pattern. Comparing whole
// buffers, guard included, exposes a loop that writes past its last value.
constexpr int kGuard = 48;
const TResampleLoops& Plain() { return *ResampleLoopsAt(SIMD_PLAIN); }

// About a third of the bytes are forced to 0 or 255, so that neighbouring extremes push the
// filters into overshoot. The fixed seed makes a failure repeatable.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = uint8_t(rng() % 3 == 0 ? (rng() & 1) * 255 : rng());
  return v;
}

class ResampleLoopVariants : public ::testing::TestWithParam<ESimdLevel> {
 protected:
  void SetUp() override {
    // The table is null for a level this processor lacks. Skipping in SetUp keeps the test body
    // from running, which is why the tests use loops_ without a check.
    loops_ = ResampleLoopsAt(GetParam());
    if (!loops_) GTEST_SKIP() << SimdLevelName(GetParam()) << " is not available on this processor";
  }
  const TResampleLoops* loops_ = nullptr;
};

// Pointers to the lines a one-lane vertical descriptor names.
std::vector<const int16_t*> TapLines(const std::vector<std::vector<int16_t>>& lines, const TFilterDescriptor& d) {
  std::vector<const int16_t*> out;
  out.reserve(d.max_tap);
  // With one lane, tap k keeps its line index at entry 2 * k, so taps 0, 1 and 2 read entries 0, 2
  // and 4. The pointers borrow from lines, which must outlive the result.
  for (ptrdiff_t k = 0; k < d.max_tap; ++k) out.push_back(lines[size_t(d.pos_weight[2 * k])].data());
  return out;
}

TEST_P(ResampleLoopVariants, VerticalPassMatchesPlain) {
  // The widths lie on and around multiples of 8, 16 and 32, so both the vector bodies and their
  // remainders run.
  const int widths[] = {1, 2, 7, 15, 16, 17, 31, 33, 100, 721, 3840};
  const float scales[] = {0.23f, 0.5f, 0.99f, 1.5f, 3.f};
  std::mt19937 rng(1);
  for (int kernel = 0; kernel < KERNEL_CLASS_COUNT; ++kernel)
    for (float scale : scales)
      for (int w : widths) {
        // The count is truncated, and the bank gets the ratio that really results: 9 lines at 0.23
        // give 2 lines and a scale of 2/9.
        const int lines = 9, out = std::max(1, int(lines * scale));
        // Values in 64ths as a horizontal pass makes them, overshoots included.
        std::vector<std::vector<int16_t>> src(lines, std::vector<int16_t>(size_t(w) * 4));
        // The range is -70 * 64 = -4480 up to 329 * 64 + 63 = 21119. That goes well beyond 0 to
        // 255 in pixel terms on both sides, yet fits in 16 bits.
        for (auto& line : src)
          for (auto& v : line) v = int16_t(int(rng() % 400) * 64 - 70 * 64 + int(rng() % 64));
        TFilterBank bank;
        ASSERT_TRUE(BuildFilterBank(0, lines - 1, out, float(out) / lines, *CreateKernel(kernel), 1, 1, bank, 6));
        for (int i = 0; i < out; ++i)
          for (auto [pick, comps, lo, hi] :
               {std::tuple{0, 1, 16, 235}, std::tuple{1, 3, 0, 255}, std::tuple{2, 4, 0, 255}}) {
            const auto taps = TapLines(src, bank.filters[i]);
            // Both buffers start out equal, so the comparison below covers the guard as well as
            // the output.
            std::vector<uint8_t> a(size_t(w) * comps + kGuard, 0xA5), b = a;
            const THLineProc p[] = {Plain().PlanarHLine, Plain().Rgb24HLine, Plain().Rgb32HLine};
            const THLineProc v[] = {loops_->PlanarHLine, loops_->Rgb24HLine, loops_->Rgb32HLine};
            // The vertical pass takes the same one-lane bank at every level. Only the horizontal
            // banks depend on the variant's lane count.
            p[pick](taps.data(), a.data(), w, &bank.filters[i], lo, hi);
            v[pick](taps.data(), b.data(), w, &bank.filters[i], lo, hi);
            ASSERT_EQ(a, b) << "kernel " << kernel << " width " << w << " comps " << comps << " line " << i;
            // Checking the plain result is enough, as the variant's has just been found equal.
            for (size_t j = 0; j < a.size() - kGuard; ++j) ASSERT_TRUE(a[j] >= lo && a[j] <= hi);
          }
      }
}

TEST_P(ResampleLoopVariants, HorizontalPassMatchesPlain) {
  const int widths[] = {1, 2, 3, 7, 8, 9, 15, 17, 64, 255, 720, 1921};
  const float scales[] = {0.1f, 0.3f, 0.53f, 1.f, 1.7f, 4.f};
  uint32_t seed = 100;
  for (int kernel = 0; kernel < KERNEL_CLASS_COUNT; ++kernel)
    for (float scale : scales)
      for (int w : widths) {
        // The lower bound matters here: width 1 at scale 0.1 would truncate to no output at all.
        const int out = std::max(1, int(w * scale));
        for (int comps : {1, 3, 4}) {
          TFilterBank pb, vb;
          // Weights are laid out for the number of lanes a loop handles at once, so each variant
          // needs a bank built with its own count. The plain loops get a one-lane bank from the
          // same kernel, and the results must still agree.
          const uint8_t lanes = comps == 1 ? loops_->PlanarLanes : comps == 3 ? loops_->Rgb24Lanes : loops_->Rgb32Lanes;
          const auto k = CreateKernel(kernel);
          ASSERT_TRUE(BuildFilterBank(0, w - 1, out, float(out) / w, *k, comps, 1, pb, 6));
          ASSERT_TRUE(BuildFilterBank(0, w - 1, out, float(out) / w, *k, comps, lanes, vb, 6));
          // As far past the line as the loops may read.
          const auto src = Noise(size_t(w + vb.filter_tap_count) * comps + RESAMPLE_READ_SLACK, ++seed);
          std::vector<int16_t> a(size_t(out) * comps + kGuard, 0x5A5A), b = a;
          const TVLineProc p = comps == 1 ? Plain().PlanarVLine : comps == 3 ? Plain().Rgb24VLine : Plain().Rgb32VLine;
          const TVLineProc v = comps == 1 ? loops_->PlanarVLine : comps == 3 ? loops_->Rgb24VLine : loops_->Rgb32VLine;
          p(src.data(), a.data(), out, pb.filters);
          v(src.data(), b.data(), out, vb.filters);
          ASSERT_EQ(a, b) << "kernel " << kernel << " " << w << "->" << out << " comps " << comps;
        }
      }
}

TEST_P(ResampleLoopVariants, CopiesWidenAndMatchPlain) {
  for (int w : {1, 5, 16, 31, 32, 33, 1000}) {
    const auto src = Noise(size_t(w) * 4 + 16, uint32_t(w));
    for (int comps : {1, 3, 4}) {
      std::vector<int16_t> a(size_t(w) * comps + kGuard, 0x5A5A), b = a;
      const TVLineProc p = comps == 1 ? Plain().PlanarVCopy : comps == 3 ? Plain().Rgb24VCopy : Plain().Rgb32VCopy;
      const TVLineProc v = comps == 1 ? loops_->PlanarVCopy : comps == 3 ? loops_->Rgb24VCopy : loops_->Rgb32VCopy;
      // Copies take no filters, so the descriptor pointer may be null.
      p(src.data(), a.data(), w, nullptr);
      v(src.data(), b.data(), w, nullptr);
      ASSERT_EQ(a, b);
      // Copies produce the same 64ths as the filtering loops, so the vertical pass can take
      // either. The largest value, 255 * 64 = 16320, fits in 16 bits.
      for (int i = 0; i < w * comps; ++i) ASSERT_EQ(b[size_t(i)], src[size_t(i)] * 64);
      EXPECT_EQ(b[size_t(w) * comps], 0x5A5A);  // 3 x Width values for 24-bit pixels, no more
    }
  }
}

TEST_P(ResampleLoopVariants, OneTapDescriptorCopiesAndClips) {
  // 4 * 77 = 308 bytes is no multiple of 16, so the vector loops also have a tail to finish.
  const size_t w = 77;
  std::vector<std::vector<int16_t>> src(3, std::vector<int16_t>(4 * w));
  for (size_t i = 0; i < 4 * w; ++i) src[2][i] = int16_t((i * 37 % 256) * 64);
  // Pixel values -3 and 300 must clip to 0 and 255. They replace the pattern's first two entries,
  // so the comparison with the pattern starts at 2.
  src[2][0] = -3 * 64, src[2][1] = 300 * 64;
  TFilterBank bank;
  // First and last line are both 2, which leaves a single tap at that line.
  ASSERT_TRUE(BuildFilterBank(2, 2, 1, 1, TQelLinearKernel(), 1, 1, bank, 6));
  const auto taps = TapLines(src, bank.filters[0]);
  std::vector<uint8_t> out(4 * w + kGuard, 0xA5);
  loops_->Rgb32HLine(taps.data(), out.data(), w, bank.filters, 0, 255);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  for (size_t i = 2; i < 4 * w; ++i) ASSERT_EQ(out[i], i * 37 % 256);
  EXPECT_EQ(out[4 * w], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ResampleLoopVariants, ::testing::Values(SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2), [](const auto& info) {
      // Test name suffixes may hold only letters, digits and underscores, so the names are spelled
      // out here.
      return std::string(info.param == SIMD_PLAIN ? "Plain" : info.param == SIMD_SSE41 ? "Sse41" : "Avx2");
    });

TEST(ResampleLoops, FifteenBitPixels) {
  // The horizontal pass splits the components (bits 10-14, 5-9, 0-4).
  const uint8_t pix[18] = {uint8_t(0x7C00 | 3 << 5 | 17), uint8_t((0x7C00 | 3 << 5 | 17) >> 8)};
  TFilterBank bank;
  // The 2 is the number of bytes in a source pixel, although three components come out of it.
  ASSERT_TRUE(BuildFilterBank(0, 0, 1, 1, TQelLinearKernel(), 2, 1, bank, 6));
  std::vector<std::vector<int16_t>> line(1, std::vector<int16_t>(3)), widened = line;
  Plain().Rgb15VLine(pix, line[0].data(), 1, bank.filters);
  Plain().Rgb15VCopy(pix, widened[0].data(), 1, nullptr);
  EXPECT_EQ(line[0], (std::vector<int16_t>{31 * 64, 3 * 64, 17 * 64}));
  EXPECT_EQ(widened, line);
  // The vertical pass packs them again, with the top bit set, and writes two bytes a pixel.
  line[0] = {31 * 64, 0, 0};
  const auto taps = TapLines(line, bank.filters[0]);
  uint8_t out[4] = {0, 0, 0xEE, 0xEE};
  Plain().Rgb15HLine(taps.data(), out, 1, bank.filters, 0, 255);
  // The top bit 0x8000 together with 31 << 10 = 0x7C00 gives 0xFC00, stored low byte first.
  EXPECT_EQ(out[0] | out[1] << 8, 0xFC00);
  EXPECT_EQ(out[2], 0xEE);
}

TEST(ResampleLoops, LaneCountsPerLevel) {
  EXPECT_EQ(Plain().PlanarLanes, 1);
  EXPECT_EQ(Plain().Rgb24Lanes, 1);
  if (const auto* sse = ResampleLoopsAt(SIMD_SSE41)) {
    EXPECT_EQ(sse->PlanarLanes, 8);
    EXPECT_EQ(sse->Rgb24Lanes, 2);
    EXPECT_EQ(sse->Rgb32Lanes, 2);
  }
  // Compares addresses: the default loops are the very table of the detected level, not a copy of
  // it.
  EXPECT_EQ(&ResampleLoops(), ResampleLoopsAt(SimdLevel()));
}

}  // namespace
