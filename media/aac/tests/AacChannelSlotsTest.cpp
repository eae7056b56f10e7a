// Slots for FAAD2's channel positions. FFmpeg's encoder writes 7.1 as channel
// configuration 7, to which FAAD2 2.10 gives no positions, so the wide layouts are
// checked on the positions FAAD2 reports for streams that carry them.
#include <gtest/gtest.h>

#include <neaacdec.h>

#include "media/aac/AacChannelSlots.h"

namespace {

constexpr uint8_t Fc = FRONT_CHANNEL_CENTER, Fl = FRONT_CHANNEL_LEFT, Fr = FRONT_CHANNEL_RIGHT;
constexpr uint8_t Sl = SIDE_CHANNEL_LEFT, Sr = SIDE_CHANNEL_RIGHT, Bl = BACK_CHANNEL_LEFT, Br = BACK_CHANNEL_RIGHT;
constexpr uint8_t Bc = BACK_CHANNEL_CENTER, Lfe = LFE_CHANNEL, Un = UNKNOWN_CHANNEL;

TEST(AacChannelSlots, EachLayoutInOurOrder) {
  const struct {
    const char* what;
    std::vector<uint8_t> positions;  // as FAAD2 reports them
    std::vector<int> expected;
  } rows[] = {
      {"mono", {Fc}, {0}},
      {"stereo", {Fl, Fr}, {0, 1}},
      {"3.0", {Fc, Fl, Fr}, {1, 0, 2}},
      {"quad, back pair", {Fl, Fr, Bl, Br}, {0, 1, 2, 3}},
      {"5.0", {Fc, Fl, Fr, Bl, Br}, {1, 0, 2, 3, 4}},
      {"5.1, back pair", {Fc, Fl, Fr, Bl, Br, Lfe}, {2, 0, 1, 4, 5, 3}},
      {"5.1, side pair", {Fc, Fl, Fr, Sl, Sr, Lfe}, {2, 0, 1, 4, 5, 3}},
      // Side and back pairs keep their own slots; nothing is written twice.
      {"7.1", {Fc, Fl, Fr, Sl, Sr, Bl, Br, Lfe}, {1, 0, 2, 3, 4, 6, 7, 5}},
      {"6.1, back centre has no slot", {Fc, Fl, Fr, Sl, Sr, Bc, Lfe}, {1, 0, 2, 3, 4, -1, 5}},
      {"7 channels, back pair only", {Fc, Fl, Fr, Bl, Br, Lfe, Un}, {1, 0, 2, 3, 4, 5, -1}},
      {"unknown positions are dropped", {Fl, Fr, Un, Un, Un, Un, Un, Un}, {0, 2, -1, -1, -1, -1, -1, -1}},
      {"a second left is dropped", {Fl, Fl}, {0, -1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(AacChannelSlots(static_cast<int>(row.positions.size()), row.positions), row.expected);
  }
}

TEST(AacChannelSlots, MoreChannelsThanPositionsKeepsInsideBoth) {
  const std::vector<uint8_t> positions = {Fl, Fr};
  EXPECT_EQ(AacChannelSlots(4, positions), (std::vector<int>{0, 1, -1, -1}));
  EXPECT_TRUE(AacChannelSlots(0, positions).empty());
}

}  // namespace
