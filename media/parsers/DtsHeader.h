#pragma once
// The header of a DTS core frame (ETSI TS 102 114 5.3) in any of its four packings, and
// the header of a DTS-HD extension substream (ETSI TS 102 114 7.4).

#include <cstddef>
#include <cstdint>

enum class EDtsPacking : uint8_t { Be16, Le16, Be14, Le14, Substream };

struct TDtsHeader {
  EDtsPacking packing = EDtsPacking::Be16;
  bool crc_present = false;
  int frame_size = 0;  // bytes as stored
  int channels = 0;
  uint64_t channel_layout = 0;
  int bits_per_sample = 0;
  int sample_rate = 0;
  int64_t bit_rate = 0;
  int samples = 0;  // per channel in a frame
  int dialog_normalisation = 0;
  int version = 0;
};

// Bytes needed at an offset to tell a header: the 14-bit packings spread the core
// header over nine 16-bit words.
constexpr size_t kDtsHeaderBytes = 18;

// True, with the header filled, when the size bytes (at least kDtsHeaderBytes) start a
// core frame or a substream.
bool ParseDtsHeader(const uint8_t* p, size_t size, TDtsHeader& header);
