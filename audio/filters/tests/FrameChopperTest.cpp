/*
 * Tests the frame chopper through the filter factory and as the only stage of a chain. Being the
 * last stage too, its output is the chain's out pin, where the sample count shows how much of an
 * unfinished frame is held. The tests submit planar stereo and watch which blocks are posted, what
 * Flush adds and what happens when a posted frame is not taken.
 */
#include <gtest/gtest.h>

#include "audio/core/AudioFilterFactory.h"
#include "audio/filters/FrameChopper.h"
#include "audio/filters/tests/FilterChainHelpers.h"

namespace {

// The stage is named first because filter() is used right after it to set the frame size. The
// returned filter belongs to the chain and must not be used beyond it.
TFrameChopper& BuildChopper(TAudioProcessorChain& chain, int frameSize, AUDIO_DATA_FORMAT format = AD_LINEAR32F) {
  TAudioProcessor& stage = chain.Add();
  stage.set_filter_name("TFrameChopper");
  stage.filter()->SetParameters({QStringLiteral("TFrameChopper.frame_size=%1").arg(frameSize)});
  Describe(stage.Audio_In(), format, 0x3);
  return *qobject_cast<TFrameChopper*>(stage.filter());
}

}  // namespace

TEST(FrameChopperTest, RegisteredWithItsDefaults) {
  // The lookup ignores case but needs the whole name: the one without its last letter gives null.
  auto chopper = AudioFilterFactory().GetFilter("tframechopper");
  ASSERT_NE(chopper, nullptr);
  EXPECT_EQ(chopper->Parameters(), QStringList{"TFrameChopper.frame_size=1536"});
  EXPECT_EQ(AudioFilterFactory().GetFilter("TFrameChoppe"), nullptr);
}

TEST(FrameChopperTest, InitNeedsAFrameSizeAndPlanarInput) {
  struct Case {
    int frameSize;
    AUDIO_DATA_FORMAT format;
    bool ok;
  };
  // A good size does not save interleaved input: 1152 with AD_PCM16LE is refused, while 512 with
  // planar AD_LINEAR16 passes.
  for (const Case& c : {Case{0, AD_LINEAR32F, false}, Case{-1, AD_LINEAR32F, false}, Case{1, AD_LINEAR32F, true},
                        Case{1152, AD_PCM16LE, false}, Case{512, AD_LINEAR16, true}}) {
    TAudioProcessorChain chain;
    BuildChopper(chain, c.frameSize, c.format);
    EXPECT_EQ(chain.Init(), c.ok) << c.frameSize << " " << int(c.format);
  }
}

TEST(FrameChopperTest, HoldsThePartialFrameAndPadsItOnFlush) {
  TAudioProcessorChain chain;
  BuildChopper(chain, 1152);
  ASSERT_TRUE(chain.Init());
  TCollectedOutput out;
  out.Attach(*chain.out_pin());
  std::vector<float> block(2000, 0.5f);  // both channels
  chain.Submit(nullptr, block.data(), 1000);
  EXPECT_TRUE(out.blocks.empty());
  // The second 1000 samples bring the total to 2000: one frame of 1152 goes out and 848 stay held.
  chain.Submit(nullptr, block.data(), 1000);
  EXPECT_EQ(out.blocks, std::vector<int32_t>{1152});
  EXPECT_EQ(chain.out_pin()->sample_count(), 848);
  chain.Flush(nullptr);
  ASSERT_EQ(out.blocks, (std::vector<int32_t>{1152, 1152}));
  // The collector keeps channel 0 only, so 1152 floats in is the start of the second frame, with
  // sound up to index 847 and padding from 848.
  const auto* last = reinterpret_cast<const float*>(out.bytes.data()) + 1152;
  EXPECT_EQ(last[847], 0.5f);
  for (int i = 848; i < 1152; ++i) ASSERT_EQ(last[i], 0.0f) << i;
  chain.Flush(nullptr);  // nothing left
  EXPECT_EQ(out.blocks.size(), 2u);
}

// An owner that leaves a whole frame in the last stage stops the chopper: the rest of
// the block is not taken, and the call returns.
TEST(FrameChopperTest, FrameLeftUntakenStopsTheBlock) {
  TAudioProcessorChain chain;
  BuildChopper(chain, 1152);
  ASSERT_TRUE(chain.Init());
  int posts = 0;
  // The handler never marks the samples as consumed, so the frame stays on the pin.
  chain.out_pin()->PostData = [&](TAudioSender, TAudioIO&) { ++posts; };
  std::vector<float> block(6000, 0.25f);  // both channels
  chain.Submit(nullptr, block.data(), 3000);
  // The 3000 samples would make two whole frames, yet only the first is posted. The input pin
  // still ends up empty, so the other 1848 are not kept for later.
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(chain.out_pin()->sample_count(), 1152);
  EXPECT_EQ(chain.in_pin()->sample_count(), 0);
}
