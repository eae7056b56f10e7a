// Set-up, position tracking and the joining of blocks of the polyphase resampler.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "audio/dsp/PolyphaseResampler.h"

namespace {

TEST(PolyphaseResampler, SetUpFollowsTheRates) {
  const struct {
    int in, out, taps;
    int64_t start, step, frac;
  } cases[] = {{48000, 44100, 18, -8192, 1114, 24600},
               {44100, 48000, 16, -7168, 940, 38400},
               {96000, 48000, 32, -15360, 2048, 0},
               {22050, 44100, 16, -7168, 512, 0}};
  for (const auto& c : cases) {
    TPolyphaseResampler r(c.out, c.in, 16, 10, false, 1.0, 12);
    EXPECT_EQ(c.taps, r.filterbank_window_size()) << c.in;
    EXPECT_EQ(c.start, r.cursor().index) << c.in;
    EXPECT_EQ(c.step, r.cursor().dst_incr) << c.in;
    EXPECT_EQ(c.frac, r.cursor().dst_incr_frac) << c.in;
    EXPECT_EQ(c.out, r.src_incr());
  }
}

TEST(PolyphaseResampler, EveryPhaseSumsToOneAndTheExtraPhaseIsPhaseZeroShifted) {
  for (int window : {int{RESAMPLE_WINDOW_CUBIC}, int{RESAMPLE_WINDOW_BLACKMAN_NUTTALL}, 12}) {
    TPolyphaseResampler r(44100, 48000, 16, 10, false, 1.0, window);
    for (int ph = 0; ph < 1024; ph += 37) {
      const auto taps = r.phase(ph);
      EXPECT_NEAR(1.0, std::accumulate(taps.begin(), taps.end(), 0.0), 1e-5) << window << " " << ph;
    }
    const auto zero = r.phase(0), extra = r.phase(1024);
    EXPECT_EQ(zero.back(), extra.front());
    EXPECT_TRUE(std::equal(zero.begin(), zero.end() - 1, extra.begin() + 1));
  }
}

// Feeds the input in blocks the way the filter does: what is not consumed stays and the
// next block is appended; at the end the taps' length of zeros completes the tail.
std::vector<float> RunInBlocks(TPolyphaseResampler& r, const std::vector<float>& input, size_t block, int in_rate,
                               int out_rate) {
  std::vector<float> held, out;
  auto step = [&] {
    const int dst_size = static_cast<int>(static_cast<int64_t>(held.size()) * out_rate / in_rate);
    std::vector<float> dst(dst_size);
    int consumed = 0;
    const int n = r.resample(held.data(), dst.data(), static_cast<int>(held.size()), consumed, dst_size, true);
    EXPECT_LE(n, dst_size);
    out.insert(out.end(), dst.begin(), dst.begin() + n);
    held.erase(held.begin(), held.begin() + consumed);
  };
  for (size_t at = 0; at < input.size(); at += block) {
    held.insert(held.end(), input.begin() + at, input.begin() + std::min(input.size(), at + block));
    step();
  }
  held.insert(held.end(), r.filterbank_window_size(), 0.0f);
  step();
  return out;
}

std::vector<float> Sweep(size_t n, int rate) {
  std::vector<float> v(n);
  for (size_t t = 0; t < n; ++t) {
    const double s = static_cast<double>(t) / rate;
    v[t] = static_cast<float>(0.8 * std::sin(2 * M_PI * (50 * s + 4000 * s * s)));
  }
  return v;
}

TEST(PolyphaseResampler, BlocksOfAnySizeGiveTheSameOutputAsOneBlock) {
  for (const TDspKernels* k : DspKernelVariants())
    for (auto [in, out] : {std::pair{48000, 44100}, {44100, 48000}, {96000, 44100}, {22050, 44100}}) {
      const auto input = Sweep(3000, in);
      TPolyphaseResampler whole(out, in, 16, 10, false, 1.0, 12, *k);
      const auto want = RunInBlocks(whole, input, input.size(), in, out);
      // The zeros that complete the tail also complete a few outputs past the end.
      EXPECT_NEAR(static_cast<double>(want.size()), 3000.0 * out / in, whole.filterbank_window_size());
      for (size_t block : {1, 2, 7, 17, 1000}) {
        TPolyphaseResampler split(out, in, 16, 10, false, 1.0, 12, *k);
        EXPECT_EQ(want, RunInBlocks(split, input, block, in, out)) << k->Name << " " << in << " in blocks of " << block;
      }
    }
}

// Outputs taken at exact phases, several to a pass, leave the position where the whole
// and fractional steps put it, one output at a time.
TEST(PolyphaseResampler, ExactPhasesLeaveThePositionWhereTheStepsPutIt) {
  for (const TDspKernels* k : DspKernelVariants())
    for (auto [in, out] : {std::pair{48000, 44100}, {32000, 44100}, {22050, 44100}, {96000, 44100}, {44100, 48000}}) {
      TPolyphaseResampler r(out, in, 16, 10, false, 1.0, 12, *k);
      int64_t index = r.cursor().index, frac = 0;
      const std::vector<float> input = Sweep(7000, in);
      std::vector<float> dst(16000);
      int consumed = 0;
      const int n = r.resample(input.data(), dst.data(), 7000, consumed, 16000, true);
      ASSERT_GT(n, 6000 * out / in);
      for (int t = 0; t < n; ++t) {
        index += r.cursor().dst_incr;
        frac += r.cursor().dst_incr_frac;
        if (frac >= out) frac -= out, ++index;
      }
      EXPECT_EQ(index >> 10, consumed) << k->Name << " " << in;
      EXPECT_EQ(index & 1023, r.cursor().index) << k->Name << " " << in;
      EXPECT_EQ(frac, r.cursor().frac) << k->Name << " " << in;
    }
}

// A correction moves the position off the exact phases; the stream still joins blocks
// and returns to the ideal step.
TEST(PolyphaseResampler, CompensatedStreamsJoinBlocksToo) {
  for (const TDspKernels* k : DspKernelVariants())
    for (bool linear : {false, true}) {
      const auto input = Sweep(4000, 48000);
      TPolyphaseResampler whole(44100, 48000, 16, 10, linear, 1.0, 12, *k);
      whole.compensate(3, 700);
      const auto want = RunInBlocks(whole, input, input.size(), 48000, 44100);
      EXPECT_EQ(0, whole.cursor().distance);
      for (size_t block : {1, 7, 1000}) {
        TPolyphaseResampler split(44100, 48000, 16, 10, linear, 1.0, 12, *k);
        split.compensate(3, 700);
        EXPECT_EQ(want, RunInBlocks(split, input, block, 48000, 44100))
            << k->Name << " linear " << linear << " " << block;
      }
    }
}

TEST(PolyphaseResampler, ConstantInputStaysConstant) {
  const std::vector<float> input(4000, 0.5f);
  for (auto [in, out] : {std::pair{48000, 44100}, {44100, 48000}, {96000, 48000}}) {
    TPolyphaseResampler r(out, in, 16, 10, false, 1.0, 12);
    std::vector<float> dst(4000);
    int consumed = 0;
    const int n = r.resample(input.data(), dst.data(), 4000, consumed, 4000, true);
    ASSERT_GT(n, 3000 * out / in);
    for (int t = 0; t < n; ++t) ASSERT_NEAR(0.5f, dst[t], 1e-6f) << in << " sample " << t;
  }
}

TEST(PolyphaseResampler, ShortStartWaitsForTheMirroredSamples) {
  TPolyphaseResampler r(44100, 48000, 16, 10, false, 1.0, 12);
  const float five[5] = {1, 2, 3, 4, 5};
  float dst[8];
  int consumed = -1;
  EXPECT_EQ(0, r.resample(five, dst, 5, consumed, 8, true));
  EXPECT_EQ(0, consumed);
  EXPECT_EQ(-8192, r.cursor().index);
}

TEST(PolyphaseResampler, CompensationSpreadsTheDeltaThenReturnsToTheIdealStep) {
  TPolyphaseResampler r(48000, 48000, 16, 10, false, 1.0, 12);
  r.compensate(10, 1000);  // 1000 outputs absorb 10 input samples less
  const int64_t slow = r.cursor().dst_incr;
  EXPECT_LT(slow, 1024);
  const std::vector<float> input(3000, 0.25f);
  std::vector<float> dst(2000);
  int consumed = 0;
  EXPECT_EQ(1500, r.resample(input.data(), dst.data(), 3000, consumed, 1500, true));
  EXPECT_EQ(1024, r.cursor().dst_incr);
  EXPECT_EQ(0, r.cursor().distance);
  r.compensate(5, 0);  // nothing to spread it over: no correction, no division
  EXPECT_EQ(1024, r.cursor().dst_incr);
}

}  // namespace
