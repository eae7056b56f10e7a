#pragma once
// Where each channel FAAD2 decodes goes in our output frame. The order is the suite's
// own: FL FR FC LFE Ls Rs for 5.1, FL FC FR Ls Rs LFE and then the back pair for seven
// channels or more.

#include <cstdint>
#include <span>
#include <vector>

// One slot per decoded channel (by its FAAD2 channel position), or -1 for a channel
// that has no slot and is dropped. A slot is given once: a second channel at a taken
// position is dropped rather than mixed over the first.
std::vector<int> AacChannelSlots(int channels, std::span<const uint8_t> positions);
