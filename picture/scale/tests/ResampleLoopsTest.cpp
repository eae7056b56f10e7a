// Every variant the host runs gives the plain loops' values exactly, on random banks and
// awkward widths, and writes nothing past its last output; plus the loops' fixed points.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "picture/scale/QelKernels.h"
#include "picture/scale/ResampleLoops.h"

namespace {

constexpr int kGuard = 48;
const TResampleLoops& Plain() { return *ResampleLoopsAt(SIMD_PLAIN); }

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = uint8_t(rng() % 3 == 0 ? (rng() & 1) * 255 : rng());
  return v;
}

class ResampleLoopVariants : public ::testing::TestWithParam<ESimdLevel> {
 protected:
  void SetUp() override {
    loops_ = ResampleLoopsAt(GetParam());
    if (!loops_) GTEST_SKIP() << SimdLevelName(GetParam()) << " is not available on this processor";
  }
  const TResampleLoops* loops_ = nullptr;
};

TEST_P(ResampleLoopVariants, VerticalPassMatchesPlain) {
  const int widths[] = {1, 2, 7, 15, 16, 17, 31, 33, 100, 721, 3840};
  const float scales[] = {0.23f, 0.5f, 0.99f, 1.5f, 3.f};
  uint32_t seed = 1;
  for (int kernel = 0; kernel < KERNEL_CLASS_COUNT; ++kernel)
    for (float scale : scales)
      for (int w : widths) {
        const int lines = 9, stride = 4 * w + 5;
        const auto src = Noise(size_t(stride) * lines, ++seed);
        TFilterBank bank;
        const int out = std::max(1, int(lines * scale));
        ASSERT_TRUE(BuildFilterBank(0, lines - 1, out, float(out) / lines, *CreateKernel(kernel), stride, 1, bank, 6));
        for (int i = 0; i < out; ++i)
          for (auto [pick, bytes] : {std::pair{0, 1}, std::pair{1, 3}, std::pair{2, 4}}) {
            std::vector<int16_t> a(size_t(w) * bytes + kGuard, 0x5A5A), b = a;
            const THLineProc p[] = {Plain().PlanarHLine, Plain().Rgb24HLine, Plain().Rgb32HLine};
            const THLineProc v[] = {loops_->PlanarHLine, loops_->Rgb24HLine, loops_->Rgb32HLine};
            p[pick](src.data(), a.data(), w, &bank.filters[i]);
            v[pick](src.data(), b.data(), w, &bank.filters[i]);
            ASSERT_EQ(a, b) << "kernel " << kernel << " width " << w << " bytes " << bytes << " line " << i;
          }
      }
}

TEST_P(ResampleLoopVariants, HorizontalPassMatchesPlain) {
  const int widths[] = {1, 2, 3, 7, 8, 9, 15, 17, 64, 255, 720, 1921};
  const float scales[] = {0.3f, 0.53f, 1.f, 1.7f, 4.f};
  uint32_t seed = 100;
  for (int kernel = 0; kernel < KERNEL_CLASS_COUNT; ++kernel)
    for (float scale : scales)
      for (int w : widths) {
        const int out = std::max(1, int(w * scale));
        std::mt19937 rng(++seed);
        for (auto [comps, clipL, clipH] : {std::tuple{1, 16, 235}, std::tuple{1, 0, 255}, std::tuple{3, 0, 255},
                                           std::tuple{4, 0, 255}}) {
          // 16-bit values as a vertical pass makes them, overshoots included, plus slack.
          std::vector<int16_t> src(size_t(w) * comps + 16);
          for (auto& s : src) s = int16_t(int(rng() % 400) - 70);
          TFilterBank pb, vb;
          const uint8_t lanes = comps == 1 ? loops_->PlanarLanes : comps == 3 ? loops_->Rgb24Lanes : loops_->Rgb32Lanes;
          const auto k = CreateKernel(kernel);
          ASSERT_TRUE(BuildFilterBank(0, w - 1, out, float(out) / w, *k, comps, 1, pb, 6));
          ASSERT_TRUE(BuildFilterBank(0, w - 1, out, float(out) / w, *k, comps, lanes, vb, 6));
          std::vector<uint8_t> a(size_t(out) * comps + kGuard, 0xA5), b = a;
          const TVLineProc p = comps == 1 ? Plain().PlanarVLine : comps == 3 ? Plain().Rgb24VLine : Plain().Rgb32VLine;
          const TVLineProc v = comps == 1 ? loops_->PlanarVLine : comps == 3 ? loops_->Rgb24VLine : loops_->Rgb32VLine;
          p(src.data(), a.data(), out, pb.filters, clipL, clipH);
          v(src.data(), b.data(), out, vb.filters, clipL, clipH);
          ASSERT_EQ(a, b) << "kernel " << kernel << " " << w << "->" << out << " comps " << comps;
          for (size_t j = 0; j < a.size() - kGuard; ++j) ASSERT_TRUE(a[j] >= clipL && a[j] <= clipH);
        }
      }
}

TEST_P(ResampleLoopVariants, CopiesClipAndMatchPlain) {
  for (int w : {1, 5, 16, 31, 32, 33, 1000}) {
    std::vector<int16_t> src(size_t(w) * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = int16_t(int(i * 37 % 700) - 200);
    src[0] = -3;
    if (src.size() > 1) src[1] = 300;
    for (auto [comps, lo, hi] : {std::tuple{1, 16, 235}, std::tuple{1, 0, 255}, std::tuple{3, 0, 255},
                                 std::tuple{4, 0, 255}}) {
      std::vector<uint8_t> a(size_t(w) * comps + kGuard, 0xA5), b = a;
      const TVLineProc p = comps == 1 ? Plain().PlanarVCopy : comps == 3 ? Plain().Rgb24VCopy : Plain().Rgb32VCopy;
      const TVLineProc v = comps == 1 ? loops_->PlanarVCopy : comps == 3 ? loops_->Rgb24VCopy : loops_->Rgb32VCopy;
      p(src.data(), a.data(), w, nullptr, lo, hi);
      v(src.data(), b.data(), w, nullptr, lo, hi);
      ASSERT_EQ(a, b);
      if (lo == 0) {
        EXPECT_EQ(b[0], 0);
        if (w * comps > 1) {
          EXPECT_EQ(b[1], 255);
        }
      }
      EXPECT_EQ(b[size_t(w) * comps], 0xA5);  // 3 x Width bytes for 24-bit pixels, no more
    }
  }
}

TEST_P(ResampleLoopVariants, OneTapDescriptorCopiesTheSourceLine) {
  const auto src = Noise(4 * 77 * 3, 9);
  TFilterBank bank;
  ASSERT_TRUE(BuildFilterBank(2, 2, 1, 1, TQelLinearKernel(), 4 * 77, 1, bank, 6));
  std::vector<int16_t> out(4 * 77);
  loops_->Rgb32HLine(src.data(), out.data(), 77, bank.filters);
  for (int i = 0; i < 4 * 77; ++i) ASSERT_EQ(out[i], src[2 * 4 * 77 + i]);
}

INSTANTIATE_TEST_SUITE_P(Levels, ResampleLoopVariants, ::testing::Values(SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2),
                         [](const auto& info) { return std::string(info.param == SIMD_PLAIN ? "Plain" : info.param == SIMD_SSE41 ? "Sse41" : "Avx2"); });

TEST(ResampleLoops, FifteenBitPixels) {
  const int16_t comps[3] = {31, 0, 0};
  uint8_t out[4] = {0, 0, 0xEE, 0xEE};
  Plain().Rgb15VCopy(comps, out, 1, nullptr, 0, 255);
  EXPECT_EQ(out[0] | out[1] << 8, 0xFC00);
  EXPECT_EQ(out[2], 0xEE);
  // The vertical pass splits the components (bits 10-14, 5-9, 0-4).
  const uint8_t pix[2] = {uint8_t(0x7C00 | 3 << 5 | 17), uint8_t((0x7C00 | 3 << 5 | 17) >> 8)};
  TFilterBank bank;
  ASSERT_TRUE(BuildFilterBank(0, 0, 1, 1, TQelLinearKernel(), 2, 1, bank, 6));
  int16_t line[3];
  Plain().Rgb15HLine(pix, line, 1, bank.filters);
  EXPECT_EQ(line[0], 31);
  EXPECT_EQ(line[1], 3);
  EXPECT_EQ(line[2], 17);
}

TEST(ResampleLoops, LaneCountsPerLevel) {
  EXPECT_EQ(Plain().PlanarLanes, 1);
  EXPECT_EQ(Plain().Rgb24Lanes, 1);
  if (const auto* sse = ResampleLoopsAt(SIMD_SSE41)) {
    EXPECT_EQ(sse->PlanarLanes, 8);
    EXPECT_EQ(sse->Rgb24Lanes, 2);
    EXPECT_EQ(sse->Rgb32Lanes, 2);
  }
  EXPECT_EQ(&ResampleLoops(), ResampleLoopsAt(SimdLevel()));
}

}  // namespace
