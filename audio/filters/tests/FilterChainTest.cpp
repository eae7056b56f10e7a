#include <gtest/gtest.h>

#include <random>

#include "audio/filters/tests/FilterChainHelpers.h"

namespace {

// 16-bit stereo to float, re-blocked into frames, and back to 16-bit.
void BuildEncoderChain(TAudioProcessorChain& chain, int frameSize) {
  TAudioProcessor& toFloat = chain.Add();
  toFloat.set_filter_name("TAudioformatConverter");
  Describe(toFloat.Audio_In(), AD_PCM16LE, 0x3, 44100);
  toFloat.Audio_Out().set_format(AD_LINEAR32F);
  TAudioProcessor& chopper = chain.Add();
  chopper.set_filter_name("TFrameChopper");
  chopper.filter()->SetParameters({QStringLiteral("TFrameChopper.frame_size=%1").arg(frameSize)});
  TAudioProcessor& toPcm = chain.Add();
  toPcm.set_filter_name("TAudioformatConverter");
  toPcm.Audio_Out().set_format(AD_PCM16LE);
}

}  // namespace

// Any split of the input gives the same output as one block, and the end of the
// stream reaches the output through the later stages, padded to a whole frame.
TEST(FilterChainTest, BlocksOfAnySizeGiveTheSameOutput) {
  constexpr int32_t kFrames = 5000, kFrameSize = 1152;
  std::vector<uint8_t> input(std::size_t(kFrames) * 4);
  std::mt19937 random(11);
  for (auto& b : input) b = uint8_t(random());
  std::vector<uint8_t> expected = input;
  expected.resize(std::size_t((kFrames + kFrameSize - 1) / kFrameSize) * kFrameSize * 4, 0);

  for (int32_t block : {1, 7, 16, 1000, 1152, 4999, kFrames}) {
    SCOPED_TRACE(block);
    TAudioProcessorChain chain;
    BuildEncoderChain(chain, kFrameSize);
    ASSERT_TRUE(chain.Init());
    EXPECT_EQ(chain.out_pin()->sample_rate, 44100);
    TCollectedOutput out;
    out.Attach(*chain.out_pin());
    PushInBlocks(chain, input, 4, block);
    chain.Flush(nullptr);
    EXPECT_EQ(out.bytes, expected);
    for (int32_t n : out.blocks) EXPECT_EQ(n, kFrameSize);
  }
}

TEST(FilterChainTest, FlushWithNothingHeldDeliversNothing) {
  TAudioProcessorChain chain;
  BuildEncoderChain(chain, 4);
  ASSERT_TRUE(chain.Init());
  TCollectedOutput out;
  out.Attach(*chain.out_pin());
  const int16_t frames[] = {1, 2, 3, 4, 5, 6, 7, 8};
  chain.Submit(nullptr, frames, 4);
  ASSERT_EQ(out.blocks, std::vector<int32_t>{4});
  chain.Flush(nullptr);
  EXPECT_EQ(out.blocks, std::vector<int32_t>{4});
}
