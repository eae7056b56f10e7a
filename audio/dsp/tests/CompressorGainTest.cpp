// The compressor's curve, window arithmetic and gain steps.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/dsp/CompressorGain.h"
#include "audio/dsp/DspKernels.h"

namespace {

const std::vector<TKnotPoint> kDefaultCurve{{-60, 40}, {0, -10}};

TEST(CompressorGain, TargetGainOnTheCurve) {
  const std::vector<TKnotPoint> one{{-20, 6}}, descending{{0, -10}, {-60, 40}};
  const struct {
    const std::vector<TKnotPoint>* knots;
    float level, gain;
  } cases[] = {{&kDefaultCurve, -30, 15},
               {&kDefaultCurve, -70, 40},
               {&kDefaultCurve, 10, -10},
               {&kDefaultCurve, -60, 40},
               {&kDefaultCurve, 0, -10},
               {&kDefaultCurve, -6, -5},
               {&one, -90, 6},
               {&one, 5, 6},
               // taken in the given order: the first knot above -30 is the first one
               {&descending, -30, -10},
               {&descending, 10, 40}};
  for (const auto& c : cases) EXPECT_NEAR(c.gain, CompressorTargetGain(*c.knots, c.level), 1e-5) << c.level;
  EXPECT_EQ(0.0f, CompressorTargetGain({}, -30));
}

TEST(CompressorGain, WindowArithmetic) {
  const struct {
    int64_t duration;
    int rate;
    int samples;
    int64_t exact;
    float incr, decr;
  } cases[] = {{20000, 44100, 884, 20045, 0.08018f, 0.060135f},
               {2000, 48000, 96, 2000, 0.008f, 0.006f},
               {20000, 48000, 960, 20000, 0.08f, 0.06f},
               {10, 48000, 0, 0, 0, 0},  // shorter than one sample
               {20000, 0, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    const TCompressorWindow w = CompressorWindowOf(c.duration, c.rate, 4.0f, 3.0f);
    EXPECT_EQ(c.samples, w.samples) << c.duration << "/" << c.rate;
    EXPECT_EQ(c.exact, w.duration);
    EXPECT_NEAR(c.incr, w.incr_dB, 1e-7);
    EXPECT_NEAR(c.decr, w.decr_dB, 1e-7);
  }
}

TEST(CompressorGain, StepsReachTheTargetWithoutOvershoot) {
  const TCompressorWindow w = CompressorWindowOf(20000, 48000, 4.0f, 3.0f);
  float gain = 0.0f;
  int windows = 0;
  while (gain != 15.0f && windows < 1000) gain = CompressorStep(gain, 15.0f, w), ++windows;
  EXPECT_EQ(188, windows);
  EXPECT_EQ(15.0f, CompressorStep(gain, 15.0f, w));
  EXPECT_FLOAT_EQ(14.99f, CompressorStep(15.0f, 14.99f, w));
  EXPECT_FLOAT_EQ(15.0f - 0.06f, CompressorStep(15.0f, -10.0f, w));
}

TEST(CompressorGain, WindowLevel) {
  std::vector<float> full(96, 1.0f), half(96, 0.5f), silent(96, 0.0f);
  const float* both[] = {full.data(), half.data()};
  const float* quiet[] = {silent.data()};
  const auto sum = kDspKernelsPlain.SumSquares;
  EXPECT_NEAR(0.0f, CompressorWindowLevel(std::span(both, 1), 0, 96, sum), 1e-6);
  EXPECT_NEAR(10 * std::log10((1.0 + 0.25) / 2), CompressorWindowLevel(both, 0, 96, sum), 1e-5);
  EXPECT_EQ(-160.0f, CompressorWindowLevel(quiet, 0, 96, sum));
}

}  // namespace
