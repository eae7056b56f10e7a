#pragma once
// A stream's decoder on the send/receive contract: each packet is sent, and every
// frame it yields is drained before the call returns, so a packet holding several
// frames (or a decoder that holds frames back) loses none.

#include <functional>
#include <memory>

#include "media/ff/AvOwners.h"
#include "media/registry/AvComponents.h"

// Decoder threads for MPEG-2, MPEG-4 part 2 and H.264: the largest power of two up to
// the usable processors, halved while a thread would get fewer than 256 picture lines.
// 1 with one processor.
int DecoderThreadCount(int processors, int height);

class TAvFrameDecoder {
 public:
  using TFrameSink = std::function<void(const AVFrame&)>;

  // The first decoder of the registry that opens for the stream; null when none does.
  static std::unique_ptr<TAvFrameDecoder> Open(AVCodecID id, const AVCodecParameters& par,
                                               const DecoderOptions& options);

  // Sends the packet (null: end of input, the decoder gives what it holds) and hands
  // each frame that comes out to sink. The number of frames, or the decoder's negative
  // error; after an error the decoder takes the next packet as usual. AVERROR(ENOSYS)
  // for a decoder of subtitles, which FFmpeg decodes another way.
  int Decode(const AVPacket* packet, const TFrameSink& sink);
  // Forgets what the decoder holds (after a seek, or after the end was drained).
  void Reset();

  AVCodecID CodecId() const { return FCodecId; }
  const DecodedParams& Params() const { return FDecoder->params(); }

 private:
  TAvFrameDecoder(AVCodecID id, std::unique_ptr<IDecoder> decoder);
  int Drain(const TFrameSink& sink, int& frames);

  AVCodecID FCodecId;
  std::unique_ptr<IDecoder> FDecoder;
  TAvFramePtr FFrame;
  bool FDrained = false;
};
