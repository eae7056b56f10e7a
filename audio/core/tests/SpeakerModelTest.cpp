#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "audio/core/AudioIO.h"
#include "audio/core/Speakers.h"

namespace {

std::vector<int> SpeakersOf(const TAudioIO& pin) {
  std::vector<int> speakers;
  speakers.reserve(pin.channel_count());
  for (int k = 0; k < pin.channel_count(); ++k) speakers.push_back(pin.channel(k).fdefinition);
  return speakers;
}

}  // namespace

TEST(SpeakerModelTest, MaskBuildsChannelsInBitOrder) {
  struct Case {
    uint32_t mask;
    uint32_t readBack;
    std::vector<int> speakers;
  };
  const Case cases[] = {
      {0x60F, 0x60F, {0, 1, 2, 3, 9, 10}},
      {0x4, 0x4, {2}},
      {0x1FFC0000, 0, {}},  // bits 18 to 28 are reserved
      {0x60000003 | 0x40000, 0x60000003, {0, 1, 29, 30}},
      {0xFFFFFFFF, 0x6003FFFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 29, 30}},
  };
  for (const Case& c : cases) {
    TAudioIO pin;
    pin.set_mask(c.mask);
    EXPECT_EQ(SpeakersOf(pin), c.speakers) << std::hex << c.mask;
    EXPECT_EQ(pin.mask(), c.readBack) << std::hex << c.mask;
  }
  TAudioIO pin;
  pin.set_mask(0x60F);
  EXPECT_EQ(pin.channel(4).name, "side left");
  EXPECT_EQ(pin.front_channel_count(), 3);
  EXPECT_EQ(pin.lfe_channel_count(), 1);
  EXPECT_EQ(pin.side_channel_count(), 2);
  EXPECT_EQ(pin.back_channel_count(), 0);
}

TEST(SpeakerModelTest, ReordersSortByEachOrder) {
  struct Case {
    uint32_t mask;
    void (TAudioIO::*reorder)();
    std::vector<int> speakers;
  };
  const Case cases[] = {
      {0x63F, &TAudioIO::AC3_Reorder, {0, 1, 2, 3, 9, 10, 4, 5}},
      {0x37, &TAudioIO::OGG_Reorder, {0, 2, 1, 4, 5}},
      {0x60F, &TAudioIO::OGG_Reorder, {0, 2, 1, 9, 10, 3}},
      {0x63F, &TAudioIO::DTS_Reorder, {0, 1, 2, 3, 4, 5, 9, 10}},
  };
  for (const Case& c : cases) {
    TAudioIO pin;
    pin.set_format(AD_PCM16LE);
    pin.set_mask(c.mask);
    pin.set_buffer_size(4);
    pin.set_own_buffer(true);
    (pin.*c.reorder)();
    EXPECT_EQ(SpeakersOf(pin), c.speakers) << std::hex << c.mask;
    // Interleaved channels take the frame positions of their new places.
    for (int k = 0; k < pin.channel_count(); ++k) {
      EXPECT_EQ(pin.channel(k).sample_buffer, pin.interleaved_audio_data() + std::ptrdiff_t{k} * 2);
      EXPECT_EQ(pin.channel(k).sample_offset, 2 * pin.channel_count());
    }
  }
  // Back to waveOut order from any order.
  TAudioIO pin;
  pin.set_mask(0x63F);
  pin.AC3_Reorder();
  pin.MCI_Reorder();
  EXPECT_EQ(SpeakersOf(pin), (std::vector<int>{0, 1, 2, 3, 4, 5, 9, 10}));
}

TEST(SpeakerModelTest, PlanarReorderKeepsEachChannelsBuffer) {
  TAudioIO pin;
  pin.set_format(AD_LINEAR32F);
  pin.set_mask(0x60F);
  pin.set_buffer_size(8);
  pin.set_own_buffer(true);
  const uint8_t* lfe = pin.FindChannel(SPK_LOW_FREQUENCY)->sample_buffer;
  pin.OGG_Reorder();
  EXPECT_EQ(pin.channel(5).fdefinition, SPK_LOW_FREQUENCY);
  EXPECT_EQ(pin.channel(5).sample_buffer, lfe);
}
