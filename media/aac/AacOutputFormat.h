#pragma once
// The FAAD2 output format for the sample format a caller asks for.

extern "C" {
#include <libavutil/samplefmt.h>
}

struct TAacOutputFormat {
  unsigned char faad_format;  // FAAD_FMT_*
  int bytes_per_sample;
  AVSampleFormat sample_fmt;  // what the frames carry
  bool unsupported_request;   // unsigned 8-bit was asked for and is not given
};

// Packed formats FAAD2 writes are given as asked; without a wish and with
// decoder-specific data float, anything else signed 16-bit.
TAacOutputFormat ChooseAacOutputFormat(AVSampleFormat requested, bool has_extradata);
