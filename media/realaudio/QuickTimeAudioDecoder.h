#pragma once
// The "qcelp" and "qdm2" decoders on QuickTime's sound converter, reached through the
// virtual-module loader. Each packet converts as many whole input frames as it holds
// to signed 16-bit samples, one frame per packet. Registered after FFmpeg's own
// decoders of these codecs.

#include <QString>
#include <memory>
#include <vector>

#include "media/realaudio/PendingS16Frames.h"
#include "media/realaudio/QuickTimeLibrary.h"
#include "media/registry/Decoder.h"

class TQuickTimeAudioDecoder : public IDecoder {
 public:
  ~TQuickTimeAudioDecoder() override { close(); }
  int open(const AVCodecParameters& par, const DecoderOptions& options) override;
  int send(const AVPacket* packet) override;
  int receive(AVFrame* frame) override;
  void flush() override;
  void close() override;
  const DecodedParams& params() const override { return FParams; }

  // The input bytes of one frame, as the open found them (the stream's block alignment).
  uint32_t InputFrameBytes() const { return FInFrameBytes; }
  // The format the converter was opened with.
  uint32_t InputFormat() const { return FInput.format; }

 private:
  int Fail(const QString& line);

  std::shared_ptr<TQuickTimeLibrary> FLib;
  TSoundConverter FConverter = nullptr;
  TSoundComponentData FInput, FOutput;
  uint32_t FInFrameBytes = 0, FOutFrameBytes = 0;
  TPendingS16Frames FPending;
  DecodedParams FParams;
};

// Lists both decoders after FFmpeg's, and the modules they load; calling it again
// changes nothing.
void RegisterQuickTimeAudioDecoders();
