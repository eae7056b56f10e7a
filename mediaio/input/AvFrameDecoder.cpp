#include "mediaio/input/AvFrameDecoder.h"

#include "media/ff/AvLibraries.h"

int DecoderThreadCount(int processors, int height) {
  if (processors <= 1) return 1;
  int threads = 1;
  while (threads * 2 <= processors) threads *= 2;
  while (threads > 1 && height / threads < 256) threads /= 2;
  return threads;
}

TAvFrameDecoder::TAvFrameDecoder(AVCodecID id, std::unique_ptr<IDecoder> decoder)
    : FCodecId(id), FDecoder(std::move(decoder)), FFrame(MakeAvFrame()) {}

std::unique_ptr<TAvFrameDecoder> TAvFrameDecoder::Open(AVCodecID id, const AVCodecParameters& par,
                                                       const DecoderOptions& options) {
  auto decoder = OpenDecoder(id, par, options);
  if (!decoder) return nullptr;
  return std::unique_ptr<TAvFrameDecoder>(new TAvFrameDecoder(id, std::move(decoder)));
}

// Receives until the decoder wants input or is drained; 0 then, else its error.
int TAvFrameDecoder::Drain(const TFrameSink& sink, int& frames) {
  for (;;) {
    const int err = FDecoder->receive(FFrame.get());
    if (err == AVERROR(EAGAIN)) return 0;
    if (err == AVERROR_EOF) {
      FDrained = true;
      return 0;
    }
    if (err < 0) return err;
    ++frames;
    sink(*FFrame);
    Avutil().av_frame_unref(FFrame.get());
  }
}

int TAvFrameDecoder::Decode(const AVPacket* packet, const TFrameSink& sink) {
  // Subtitle decoders have no send/receive: FFmpeg aborts when asked.
  const AVMediaType type = Params().type;
  if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) return AVERROR(ENOSYS);
  if (FDrained) {
    if (!packet) return 0;
    Reset();
  }
  int frames = 0;
  int err = FDecoder->send(packet);
  // A decoder with frames waiting takes no input until they are received.
  while (err == AVERROR(EAGAIN)) {
    const int before = frames;
    if (const int drained = Drain(sink, frames); drained < 0) return drained;
    if (frames == before) return AVERROR_BUG;  // neither input nor output: would spin
    err = FDecoder->send(packet);
  }
  if (err == AVERROR_EOF && !packet) err = 0;
  if (err < 0) return err;
  const int drained = Drain(sink, frames);
  return drained < 0 ? drained : frames;
}

void TAvFrameDecoder::Reset() {
  FDecoder->flush();
  FDrained = false;
}
