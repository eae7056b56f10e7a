#include <gtest/gtest.h>

#include "audio/core/AudioIO.h"

TEST(AudioIOTest, MaskBuildsChannelsInBitOrder) {
  TAudioIO pin;
  pin.set_mask(0x60F);
  EXPECT_EQ(pin.channel_count(), 6);
  EXPECT_EQ(pin.mask(), 0x60Fu);
}
