/*
 * Sends six-channel frames through a single reorder stage and checks that each sample lands in the
 * slot of its speaker, with its bytes intact, and that planar input is refused.
 */
#include <gtest/gtest.h>

#include "audio/core/Speakers.h"
#include "audio/filters/tests/FilterChainHelpers.h"

// Ogg-ordered 5.1 frames come out in waveOut order, for every sample size.
TEST(InterleavedAudioReorderTest, OggFivePointOneToWaveOutOrder) {
  for (AUDIO_DATA_FORMAT format : {AD_PCM8U, AD_PCM16LE, AD_PCM24BE, AD_PCM32F, AD_PCM64F}) {
    SCOPED_TRACE(int(format));
    TAudioProcessorChain chain;
    TAudioProcessor& stage = chain.Add();
    stage.set_filter_name("TInterleavedAudioReorder");
    // Mask 0x60F has bits 0, 1, 2, 3, 9 and 10 set. The waveOut order follows rising bits, which
    // is the speaker list used for the expected bytes.
    Describe(stage.Audio_In(), format, 0x60F);
    stage.Audio_In().OGG_Reorder();
    ASSERT_TRUE(chain.Init());
    chain.out_pin()->MCI_Reorder();
    TCollectedOutput out;
    out.Attach(*chain.out_pin());

    // Every byte of a sample tells its speaker and frame: FL FC FR SL SR LFE.
    const int size = AudioSampleSize(format);
    const int oggOrder[] = {SPK_FRONT_LEFT, SPK_FRONT_CENTER, SPK_FRONT_RIGHT,
                            SPK_SIDE_LEFT,  SPK_SIDE_RIGHT,   SPK_LOW_FREQUENCY};
    std::vector<uint8_t> frames;
    // Speaker numbers stay below 16, so no two samples share a value: side right, number 10, in
    // frame 2 is 2 * 16 + 10 = 42.
    for (int frame = 0; frame < 3; ++frame)
      for (int speaker : oggOrder) frames.insert(frames.end(), size, uint8_t(frame * 16 + speaker));
    chain.Submit(nullptr, frames.data(), 3);

    std::vector<uint8_t> expected;
    for (int frame = 0; frame < 3; ++frame)
      for (int speaker : {0, 1, 2, 3, 9, 10}) expected.insert(expected.end(), size, uint8_t(frame * 16 + speaker));
    EXPECT_EQ(out.bytes, expected);
  }
}

// Planar sound keeps each channel in its own plane, so there are no interleaved samples to move,
// and Init has to fail.
TEST(InterleavedAudioReorderTest, RefusesPlanarInput) {
  TAudioProcessorChain chain;
  TAudioProcessor& stage = chain.Add();
  stage.set_filter_name("TInterleavedAudioReorder");
  Describe(stage.Audio_In(), AD_LINEAR32F, 0x3);
  EXPECT_FALSE(chain.Init());
}
