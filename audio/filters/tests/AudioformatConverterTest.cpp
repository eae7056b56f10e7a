#include <gtest/gtest.h>

#include <random>

#include "audio/filters/AudioformatConverter.h"
#include "audio/filters/tests/FilterChainHelpers.h"

namespace {

// One converter stage from `from` to `to`, stereo.
bool BuildConverter(TAudioProcessorChain& chain, AUDIO_DATA_FORMAT from, AUDIO_DATA_FORMAT to) {
  chain.Clear();
  TAudioProcessor& stage = chain.Add();
  stage.set_filter_name("TAudioformatConverter");
  Describe(stage.Audio_In(), from, 0x3);
  stage.Audio_Out().set_format(to);
  return chain.Init();
}

// Floats on the grid of a format, including both ends of its range.
std::vector<float> GridValues(AUDIO_DATA_FORMAT format) {
  const int bits = std::min(AudioSampleSize(format) * 8, 24);
  const float step = std::ldexp(1.0f, 1 - bits);
  std::vector<float> values{-1.0f, 1.0f - step, 0.0f, step, -step, 0.5f, -0.25f - step};
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) values.push_back(float(int(random() % (1u << bits)) - (1 << (bits - 1))) * step);
  return values;
}

}  // namespace

TEST(AudioformatConverterTest, InitAcceptsOnlyPcmToFloatPairs) {
  struct Case {
    AUDIO_DATA_FORMAT from, to;
    bool ok;
  };
  const Case cases[] = {
      {AD_PCM16LE, AD_LINEAR32F, true},  {AD_LINEAR32F, AD_PCM16LE, true},    {AD_PCM8S, AD_LINEAR32F, true},
      {AD_LINEAR32F, AD_PCM64F, true},   {AD_LINEAR32F, AD_LINEAR32F, false}, {AD_PCM32F, AD_PCM64F, false},
      {AD_PCM16LE, AD_PCM32LE, false},   {AD_LINEAR16, AD_LINEAR32F, false},  {AD_AC3, AD_LINEAR32F, false},
      {AD_LINEAR32F, AD_RAWDATA, false},
  };
  for (const Case& c : cases) {
    TAudioProcessorChain chain;
    EXPECT_EQ(BuildConverter(chain, c.from, c.to), c.ok) << int(c.from) << " " << int(c.to);
    if (!c.ok) {
      // A refused pair leaves the output pin as the builder described it.
      EXPECT_EQ(chain.out_pin()->channel_count(), 0);
      EXPECT_FALSE(chain.out_pin()->own_buffer());
    }
  }
}

// Float to each format and back through two chains gives the same floats, for stereo
// interleaved pins; each format's integers survive the way back as well.
TEST(AudioformatConverterTest, EveryFormatRoundTrips) {
  for (int f = AD_PCM8S; f <= AD_PCM64F; ++f) {
    const auto format = AUDIO_DATA_FORMAT(f);
    SCOPED_TRACE(f);
    const std::vector<float> left = GridValues(format);
    std::vector<float> planar(left);  // the left block, then the right one reversed
    planar.insert(planar.end(), left.rbegin(), left.rend());
    const int32_t n = int32_t(left.size());

    TAudioProcessorChain toPcm, toFloat;
    ASSERT_TRUE(BuildConverter(toPcm, AD_LINEAR32F, format));
    ASSERT_TRUE(BuildConverter(toFloat, format, AD_LINEAR32F));
    TCollectedOutput pcm;
    pcm.Attach(*toPcm.out_pin());
    toPcm.Submit(nullptr, planar.data(), n);
    ASSERT_EQ(pcm.bytes.size(), std::size_t(n) * 2 * AudioSampleSize(format));

    std::vector<float> back;
    toFloat.out_pin()->PostData = [&](TAudioSender, TAudioIO& src) {
      for (int k = 0; k < 2; ++k) {
        const float* p = src.channel(k).Samples<const float>();
        back.insert(back.end(), p, p + src.sample_count());
      }
    };
    toFloat.Submit(nullptr, pcm.bytes.data(), n);
    EXPECT_EQ(back, planar);

    TAudioProcessorChain again;
    ASSERT_TRUE(BuildConverter(again, AD_LINEAR32F, format));
    TCollectedOutput pcmAgain;
    pcmAgain.Attach(*again.out_pin());
    again.Submit(nullptr, back.data(), n);
    EXPECT_EQ(pcmAgain.bytes, pcm.bytes);
  }
}

TEST(AudioformatConverterTest, AppendsAfterUnconsumedOutput) {
  TAudioProcessorChain chain;
  ASSERT_TRUE(BuildConverter(chain, AD_PCM16LE, AD_LINEAR32F));
  const int16_t first[] = {16384, -16384}, second[] = {8192, -8192, -32768, 0};
  chain.Submit(nullptr, first, 1);
  chain.Submit(nullptr, second, 2);
  const TAudioIO& out = *chain.out_pin();
  ASSERT_EQ(out.sample_count(), 3);
  const float* left = out.channel(0).Samples<const float>();
  const float* right = out.channel(1).Samples<const float>();
  EXPECT_EQ(std::vector<float>(left, left + 3), (std::vector<float>{0.5f, 0.25f, -1.0f}));
  EXPECT_EQ(std::vector<float>(right, right + 3), (std::vector<float>{-0.5f, -0.25f, 0.0f}));
  EXPECT_EQ(chain.in_pin()->sample_count(), 0);
}

TEST(AudioformatConverterTest, ChosenKernelFollowsTheCap) {
  // Both levels give the same 16-bit output for the same input.
  std::vector<float> planar(2000);  // two channels of 1000
  std::mt19937 random(3);
  for (float& x : planar) x = std::uniform_real_distribution<float>(-1.2f, 1.2f)(random);
  std::vector<std::vector<uint8_t>> outputs;
  for (auto cap : {std::optional(AKL_PLAIN), std::optional<TAudioKernelLevel>()}) {
    SetAudioKernelCap(cap);
    TAudioProcessorChain chain;
    ASSERT_TRUE(BuildConverter(chain, AD_LINEAR32F, AD_PCM16LE));
    TCollectedOutput out;
    out.Attach(*chain.out_pin());
    chain.Submit(nullptr, planar.data(), 1000);
    outputs.push_back(out.bytes);
  }
  SetAudioKernelCap(std::nullopt);
  EXPECT_EQ(outputs[0], outputs[1]);
}
