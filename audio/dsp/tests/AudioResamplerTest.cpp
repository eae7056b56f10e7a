// The resampler as a filter in a chain: blocks join, the tail is flushed, equal rates
// pass through.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/dsp/AudioResampler.h"
#include "audio/dsp/tests/FilterChainHarness.h"

namespace {

std::vector<std::vector<float>> StereoSweep(size_t n, int rate) {
  std::vector<std::vector<float>> v(2, std::vector<float>(n));
  for (size_t t = 0; t < n; ++t) {
    const double s = static_cast<double>(t) / rate;
    v[0][t] = static_cast<float>(0.7 * std::sin(2 * M_PI * (100 * s + 3000 * s * s)));
    v[1][t] = static_cast<float>(0.5 * std::cos(2 * M_PI * 440 * s));
  }
  return v;
}

TEST(AudioResampler, BlocksOfAnySizeGiveTheSameOutputAsOneBlock) {
  for (int in_rate : {48000, 32000, 22050, 96000}) {
    const auto input = StereoSweep(5000, in_rate);
    TFilterChainHarness whole;
    ASSERT_TRUE(whole.Build(0x3, in_rate, {{"TAudioResampler", 0, 44100}}));
    whole.Push(input, input[0].size());
    const double expected = 5000.0 * 44100 / in_rate;
    // The silence that completes the tail (the taps' length of it) also completes
    // outputs past the input's end, at most that many at the output rate.
    const size_t taps =
        static_cast<TAudioResampler*>(whole.chain.Items(0).filter())->resampler()->filterbank_window_size();
    EXPECT_GE(whole.output[0].size(), expected);
    EXPECT_LE(whole.output[0].size(), expected + 1 + taps * 44100.0 / in_rate);
    EXPECT_EQ(whole.output[0].size(), whole.output[1].size());
    for (size_t block : {1, 2, 7, 64, 1000}) {
      TFilterChainHarness split;
      ASSERT_TRUE(split.Build(0x3, in_rate, {{"TAudioResampler", 0, 44100}}));
      split.Push(input, block);
      EXPECT_EQ(whole.output, split.output) << in_rate << " in blocks of " << block;
    }
  }
}

TEST(AudioResampler, EqualRatesPassTheBlockByReference) {
  TFilterChainHarness h;
  ASSERT_TRUE(h.Build(0x3, 44100, {{"TAudioResampler", 0, 44100}}));
  EXPECT_TRUE(h.chain.Items(0).filter()->ByPass());
  EXPECT_EQ(nullptr, static_cast<TAudioResampler*>(h.chain.Items(0).filter())->resampler());
  const float block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float* seen = nullptr;
  h.chain.out_pin()->PostData = [&](TAudioSender, TAudioIO& pin) { seen = pin.channel(1).Samples<const float>(); };
  h.chain.Submit(nullptr, block, 4);
  EXPECT_EQ(block + 4, seen);
}

TEST(AudioResampler, RefusesWhatItCannotResample) {
  TFilterChainHarness h;
  EXPECT_FALSE(h.Build(0x3, 0, {{"TAudioResampler", 0, 44100}}));  // no input rate
  EXPECT_FALSE(h.Build(0x3, 48000, {{"TAudioResampler", 0, -1}}));
  EXPECT_FALSE(h.Build(0x3, 1'000'000'000, {{"TAudioResampler", 0, 44100}}));  // a header's absurd rate
  EXPECT_FALSE(h.Build(0x3, 44100, {{"TAudioResampler", 0, 64 * 44100 + 1}}));
  EXPECT_TRUE(h.Build(0x3, 64 * 44100, {{"TAudioResampler", 0, 44100}}));  // a DSD64 bit rate
  TAudioProcessorChain chain;
  TAudioProcessor& stage = chain.Add();
  stage.set_filter_name(QStringLiteral("taudioresampler"));
  stage.Audio_Out().set_format(AD_LINEAR32F);
  stage.Audio_Out().sample_rate = 44100;
  chain.in_pin()->set_format(AD_PCM16LE);
  chain.in_pin()->sample_rate = 48000;
  EXPECT_FALSE(chain.Init());
}

}  // namespace
