#pragma once
// A parser splits a byte stream of one codec into frames.

#include <cstdint>

#include "media/ff/AvEntries.h"

struct ParsedParams {
  // In: the times and position of the bytes handed over. Out: those of the frame given.
  int64_t pts = AV_NOPTS_VALUE, dts = AV_NOPTS_VALUE, pos = -1;
  int duration = 0;  // in the stream's time base, when the parser knows it
  bool key_frame = false;
  int sample_rate = 0, channels = 0;  // as far as the headers seen tell
  int64_t bit_rate = 0;
};

class IParser {
 public:
  virtual ~IParser() = default;
  // Takes bytes from in and answers how many it used; *out_size > 0 when a whole frame
  // is in *out (valid until the next call). in_size 0 flushes the last frame. A
  // negative AVERROR on failure.
  virtual int parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) = 0;
};
