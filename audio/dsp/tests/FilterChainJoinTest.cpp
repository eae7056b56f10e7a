// A down-mix, rate change and gain control chain, as the encoders build it: any split of
// the input gives the same output, and the tail every filter holds reaches the end.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/dsp/tests/FilterChainHarness.h"

namespace {

TEST(FilterChainJoin, MixResampleCompressJoinsBlocksAndFlushesEveryTail) {
  std::vector<std::vector<float>> input(6, std::vector<float>(4801));
  for (int k = 0; k < 6; ++k)
    for (size_t t = 0; t < input[k].size(); ++t) input[k][t] = 0.3f * static_cast<float>(std::sin(0.01 * (k + 1) * t));
  const std::vector<TStageDef> stages = {
      {"TMatrixMixer", 0x3, 0},
      {"TAudioResampler", 0, 44100},
      {"TAudioCompressor",
       0,
       0,
       {"TAudioCompressor.window_duration=2000", "TAudioCompressor.TKnotArray.count=1",
        "TAudioCompressor.TKnotArray.1.GaindB=6"}}};
  TFilterChainHarness whole;
  ASSERT_TRUE(whole.Build(0x60F, 48000, stages));
  whole.Push(input, input[0].size());
  ASSERT_EQ(2u, whole.output.size());
  // 4801 inputs give about 4411 outputs, padded to whole windows of 88 samples.
  EXPECT_EQ(0u, whole.output[0].size() % 88);
  EXPECT_GE(whole.output[0].size(), 4411u);
  EXPECT_LE(whole.output[0].size(), 4411u + 17 + 88);
  for (size_t block : {1, 7, 1000}) {
    TFilterChainHarness split;
    ASSERT_TRUE(split.Build(0x60F, 48000, stages));
    split.Push(input, block);
    EXPECT_EQ(whole.output, split.output) << "blocks of " << block;
  }
}

}  // namespace
