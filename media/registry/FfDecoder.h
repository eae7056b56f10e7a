#pragma once
// One of FFmpeg's decoders behind IDecoder, over an AVCodecContext of our own.

#include "media/ff/AvOwners.h"
#include "media/registry/Decoder.h"

class FfDecoder : public IDecoder {
 public:
  explicit FfDecoder(const AVCodec* codec) : FCodec(codec) {}

  int open(const AVCodecParameters& par, const DecoderOptions& options) override;
  int send(const AVPacket* packet) override;
  int receive(AVFrame* frame) override;
  void flush() override;
  void close() override { FContext.reset(); }
  const DecodedParams& params() const override { return FParams; }

 private:
  const AVCodec* FCodec;
  TAvCodecContextPtr FContext;
  DecodedParams FParams;
};
