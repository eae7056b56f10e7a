// The format an output opens with: plain PCM for stereo integers, the extensible form
// with the translated speaker mask for more channels or float.
#include <gtest/gtest.h>

#include "audio/output/WaveFormat.h"

namespace {

TEST(WaveFormat, PlainOrExtensibleByChannelsAndFloat) {
  struct Case {
    int channels, bits;
    bool isFloat;
    uint16_t tag, cbSize;
    uint32_t mask;
    bool subFloat;
  };
  const Case cases[] = {
      {2, 16, false, WAVE_FORMAT_PCM, 0, 0, false},
      {1, 16, false, WAVE_FORMAT_PCM, 0, 0, false},
      {6, 16, false, WAVE_FORMAT_EXTENSIBLE, 22, 0x63F, false},
      {2, 32, true, WAVE_FORMAT_EXTENSIBLE, 22, 0x63F, true},
  };
  for (const Case& c : cases) {
    const TWaveFormat f = MakeWaveFormat(48000, c.channels, c.bits, 0x1377, c.isFloat);
    EXPECT_EQ(f.wFormatTag, c.tag) << c.channels;
    EXPECT_EQ(f.cbSize, c.cbSize) << c.channels;
    EXPECT_EQ(f.dwChannelMask, c.mask) << c.channels;
    EXPECT_EQ(f.SubFormatIsFloat, c.subFloat) << c.channels;
    EXPECT_EQ(f.nBlockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(f.nAvgBytesPerSec, 48000u * f.nBlockAlign);
  }
}

TEST(WaveFormat, SpeakerRequestBits) {
  EXPECT_EQ(TranslateSpeakerRequest(0x1377), 0x63Fu);
  EXPECT_EQ(TranslateSpeakerRequest(0x6), 0x3u);
  EXPECT_EQ(TranslateSpeakerRequest(0x1), 0x4u);
  EXPECT_EQ(TranslateSpeakerRequest(0x8 | 0x10 | 0x80), 0u);
}

}  // namespace
