// The compressor as a filter: whole windows, the tail on Flush, its curve and gain from
// parameter lines.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/core/AudioFilterFactory.h"
#include "audio/dsp/AudioCompressor.h"
#include "audio/dsp/tests/FilterChainHarness.h"

namespace {

// The compressor's window at 48 kHz, in samples.
constexpr size_t kWindow = 960;

TAudioCompressor& CompressorOf(TFilterChainHarness& h) {
  return static_cast<TAudioCompressor&>(*h.chain.Items(0).filter());
}

std::vector<std::vector<float>> Tone(size_t n, float amplitude) {
  std::vector<std::vector<float>> v(1);
  for (size_t t = 0; t < n; ++t) v[0].push_back(amplitude * static_cast<float>(std::sin(0.05 * t)));
  return v;
}

TEST(AudioCompressor, ProcessesWholeWindowsAndFlushesThePaddedTail) {
  TFilterChainHarness h;
  ASSERT_TRUE(h.Build(0x4, 44100, {{"TAudioCompressor", 0, 0}}));
  EXPECT_EQ(884, CompressorOf(h).window_samples());
  EXPECT_EQ(20045, CompressorOf(h).window_duration);
  h.Push(Tone(1000, 0.1f), 1000, false);
  EXPECT_EQ(884u, h.output[0].size());
  EXPECT_EQ(116, h.chain.in_pin()->sample_count());
  h.chain.Flush(nullptr);
  EXPECT_EQ(2u * 884, h.output[0].size());
  EXPECT_EQ(0, h.chain.in_pin()->sample_count());
  for (size_t t = 1000; t < h.output[0].size(); ++t) ASSERT_EQ(0.0f, h.output[0][t]);
}

TEST(AudioCompressor, GainFollowsTheCurveAtLimitedRates) {
  // A steady tone at -30 dBFS has the default curve's target of 15 dB.
  const float amplitude = static_cast<float>(std::sqrt(2.0) * std::pow(10.0, -30.0 / 20));
  TFilterChainHarness ramp;
  ASSERT_TRUE(ramp.Build(0x4, 48000, {{"TAudioCompressor", 0, 0}}));
  ramp.Push(Tone(kWindow * 100, amplitude), 4096);
  EXPECT_NEAR(100 * 0.08f, CompressorOf(ramp).current_gain(), 0.1f);
  const float factor = ramp.output[0][kWindow * 99 + 10] / Tone(kWindow * 100, amplitude)[0][kWindow * 99 + 10];
  EXPECT_NEAR(std::pow(10.0, 100 * 0.08 / 20), factor, 2e-3);  // a window gets the gain its own level gave

  TFilterChainHarness jump;
  ASSERT_TRUE(jump.Build(0x4, 48000,
                         {{"TAudioCompressor",
                           0,
                           0,
                           {"TAudioCompressor.use_original_gain=false", "TAudioCompressor.max_gaindB=12",
                            "TAudioCompressor.TKnotArray.count=2", "TAudioCompressor.TKnotArray.1.LeveldB=-60",
                            "TAudioCompressor.TKnotArray.1.GaindB=40", "TAudioCompressor.TKnotArray.2.LeveldB=0",
                            "TAudioCompressor.TKnotArray.2.GaindB=-10"}}}));
  jump.Push(Tone(960, amplitude), 960, false);
  EXPECT_EQ(12.0f, CompressorOf(jump).current_gain());  // 15 dB capped

  TFilterChainHarness silent;
  ASSERT_TRUE(silent.Build(0x4, 48000, {{"TAudioCompressor", 0, 0, {"TAudioCompressor.original_gaindB=3"}}}));
  silent.Push({std::vector<float>(kWindow * 5, 0.0f)}, kWindow);
  EXPECT_EQ(3.0f, CompressorOf(silent).current_gain());
}

TEST(AudioCompressor, KnotsFromParameterLinesKeepTheirOrder) {
  auto filter = AudioFilterFactory().GetFilter(QStringLiteral("taudiocompressor"));
  auto& c = static_cast<TAudioCompressor&>(*filter);
  EXPECT_EQ(15.0f, c.Knots()->target_gain(-30));
  filter->SetParameters({"TAudioCompressor.TKnotArray.count=2", "TAudioCompressor.TKnotArray.1.LeveldB=0",
                         "TAudioCompressor.TKnotArray.1.GaindB=-10", "TAudioCompressor.TKnotArray.2.LeveldB=-60",
                         "TAudioCompressor.TKnotArray.2.GaindB=40", "TAudioCompressor.Knots.count=5"});
  ASSERT_EQ(2, c.Knots()->Count());
  EXPECT_EQ(-10.0f, c.Knots()->target_gain(-30));
  c.Knots()->build({0, -60}, {-10, 40});
  EXPECT_EQ(15.0f, c.Knots()->target_gain(-30));
  const QStringList lines = filter->Parameters();
  auto again = AudioFilterFactory().GetFilter(QStringLiteral("TAudioCompressor"));
  again->SetParameters(lines);
  EXPECT_EQ(lines, again->Parameters());
  EXPECT_EQ("TAudioCompressor.TKnotArray.count=2", lines[0]);
}

TEST(AudioCompressor, RefusesAWindowShorterThanOneSample) {
  TFilterChainHarness h;
  EXPECT_FALSE(h.Build(0x4, 48000, {{"TAudioCompressor", 0, 0, {"TAudioCompressor.window_duration=10"}}}));
  EXPECT_FALSE(h.Build(0x4, 0, {{"TAudioCompressor", 0, 0}}));
}

}  // namespace
