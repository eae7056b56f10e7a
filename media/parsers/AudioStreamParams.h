#pragma once
// What an audio parser learns of its stream from the frame headers, in the shape of the
// decoder context fields an FFmpeg parser would fill.

#include <cstdint>

#include "media/ff/AvEntries.h"
#include "media/registry/Parser.h"

struct TAudioStreamParams {
  AVCodecID codec_id = AV_CODEC_ID_NONE;  // refined by the header (MP1/MP2/MP3, AC3/EAC3, MLP/TRUEHD)
  int sample_rate = 0;
  int channels = 0;
  uint64_t channel_layout = 0;  // FFmpeg channel mask, when the header tells it
  int64_t bit_rate = 0;
  int frame_size = 0;  // samples per channel in a frame
  int frame_bits = 0;
  int bits_per_raw_sample = 0;
  AVSampleFormat sample_fmt = AV_SAMPLE_FMT_NONE;
  int sub_id = 0;  // MPEG audio: the layer
};

// A parser of one of the audio elementary streams; the stream's parameters stay readable
// between calls.
class TAudioFrameParser : public IParser {
 public:
  const TAudioStreamParams& Stream() const { return FStream; }

 protected:
  void Report(ParsedParams& params) const {
    params.sample_rate = FStream.sample_rate;
    params.channels = FStream.channels;
    params.bit_rate = FStream.bit_rate;
  }

  TAudioStreamParams FStream;
};
