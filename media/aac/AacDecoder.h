#pragma once
// The suite's AAC decoder behind IDecoder: FAAD2 through TAacFrameDecoder, each packet
// decoded whole on send and its frames handed out by receive. Registered ahead of
// FFmpeg's aac decoder.

#include <deque>
#include <vector>

#include "media/aac/AacFrameDecoder.h"
#include "media/registry/AvRegistry.h"

class TAacDecoder : public IDecoder {
 public:
  int open(const AVCodecParameters& par, const DecoderOptions& options) override;
  int send(const AVPacket* packet) override;
  int receive(AVFrame* frame) override;
  void flush() override;
  void close() override;
  const DecodedParams& params() const override { return FParams; }

 private:
  struct TPending {
    std::vector<uint8_t> pcm;  // interleaved, in our channel order
    int channels, sample_rate;
    int64_t pts;
  };

  TAacFrameDecoder FCore;
  DecodedParams FParams;
  std::vector<uint8_t> FScratch;
  std::deque<TPending> FPending;
  bool FOpen = false, FDraining = false;
};

// The registry record of the decoder ("AAC", First for AAC).
const TAvComponent& AacDecoderComponent();
// Lists the decoder ahead of FFmpeg's; a program calls it once before it applies the registry.
void RegisterAacDecoder();
