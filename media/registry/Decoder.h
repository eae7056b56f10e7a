#pragma once
// A decoder as the media code drives it: FFmpeg's send/receive contract, whether the
// decoder is FFmpeg's (FfDecoder) or our own.

#include "media/ff/AvEntries.h"

struct DecoderOptions {
  AVSampleFormat request_sample_fmt = AV_SAMPLE_FMT_NONE;  // a wish: frames may still come planar
  int request_channels = 0;  // 1 or 2: a decoder that can down-mix does; 0: the stream's own
  int threads = 1;
  int workaround_bugs = FF_BUG_AUTODETECT;
  int lowres = 0;
  AVRational pkt_timebase{0, 1};  // the packets' time base, so skipped samples keep their times
};

// What an opened decoder gives.
struct DecodedParams {
  const char* name = nullptr;
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  int sample_rate = 0, channels = 0;
  AVSampleFormat sample_fmt = AV_SAMPLE_FMT_NONE;
  int width = 0, height = 0;
  AVPixelFormat pix_fmt = AV_PIX_FMT_NONE;
};

class IDecoder {
 public:
  virtual ~IDecoder() = default;
  // 0 when the decoder takes these parameters, else a negative AVERROR.
  virtual int open(const AVCodecParameters& par, const DecoderOptions& options) = 0;
  // Null packet: end of input, the decoder drains. AVERROR(EAGAIN) while frames wait.
  virtual int send(const AVPacket* packet) = 0;
  // 0 with a frame; AVERROR(EAGAIN) when it needs input; AVERROR_EOF when drained.
  virtual int receive(AVFrame* frame) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
  virtual const DecodedParams& params() const = 0;
};
