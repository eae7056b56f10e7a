#include "media/aac/AacChannelSlots.h"

#include <neaacdec.h>

#include <algorithm>
#include <array>

namespace {

struct TSlotRow {
  int fl, fr, fc, ls, rs, lfe, bl, br;  // -1: no slot
};

// Indexed by the channel count, 2 to 7 (7 stands for seven or more). Up to six
// channels a side or a back pair is the surround pair; from seven on the two pairs
// are apart, the back pair after the LFE.
constexpr std::array<TSlotRow, 8> kRows = {{
    {},
    {},
    {0, 1, -1, -1, -1, -1, -1, -1},
    {0, 2, 1, -1, -1, -1, -1, -1},
    {0, 1, -1, 2, 3, -1, -1, -1},
    {0, 2, 1, 3, 4, -1, -1, -1},
    {0, 1, 2, 4, 5, 3, -1, -1},
    {0, 2, 1, 3, 4, 5, 6, 7},
}};

}  // namespace

std::vector<int> AacChannelSlots(int channels, std::span<const uint8_t> positions) {
  std::vector<int> slot_of(static_cast<size_t>(std::max(channels, 0)), -1);
  if (channels == 1) {
    slot_of[0] = 0;
    return slot_of;
  }
  if (channels < 2) return slot_of;
  const TSlotRow& row = kRows[static_cast<size_t>(std::min(channels, 7))];
  // With seven or more channels a lone back pair is the surround pair.
  const bool side = std::any_of(positions.begin(), positions.end(),
                                [](uint8_t p) { return p == SIDE_CHANNEL_LEFT || p == SIDE_CHANNEL_RIGHT; });
  std::vector<bool> taken(static_cast<size_t>(channels), false);
  const size_t known = std::min(slot_of.size(), positions.size());
  for (size_t i = 0; i < known; ++i) {
    int slot = -1;
    switch (positions[i]) {
      case FRONT_CHANNEL_LEFT: slot = row.fl; break;
      case FRONT_CHANNEL_RIGHT: slot = row.fr; break;
      case FRONT_CHANNEL_CENTER: slot = row.fc; break;
      case SIDE_CHANNEL_LEFT: slot = row.ls; break;
      case SIDE_CHANNEL_RIGHT: slot = row.rs; break;
      case BACK_CHANNEL_LEFT: slot = channels >= 7 && side ? row.bl : row.ls; break;
      case BACK_CHANNEL_RIGHT: slot = channels >= 7 && side ? row.br : row.rs; break;
      case LFE_CHANNEL: slot = row.lfe; break;
      default: break;
    }
    if (slot < 0 || slot >= channels || taken[static_cast<size_t>(slot)]) continue;
    taken[static_cast<size_t>(slot)] = true;
    slot_of[i] = slot;
  }
  return slot_of;
}
