#pragma once
// The first 8 bytes of an AC-3 (ATSC A/52 5.3/5.4) or E-AC-3 (A/52 Annex E) frame.

#include <cstdint>

struct TAc3Header {
  uint8_t bsid = 0;
  uint8_t acmod = 0;
  uint8_t lfeon = 0;
  bool eac3 = false;
  uint8_t stream_type = 0;  // E-AC-3: 0 independent, 1 dependent, 2 converted
  int blocks = 6;
  int frame_size = 0;  // bytes
  int64_t bit_rate = 0;
  int channels = 0;  // LFE included
  int samples = 0;   // per channel in a frame
  int sample_rate = 0;
};

// True, with the header filled, when the 8 bytes start a usable frame.
bool ParseAc3Header(const uint8_t* b, TAc3Header& header);
