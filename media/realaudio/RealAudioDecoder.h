#pragma once
// The "real_audio" (COOK) and "sipr" decoders on the RealNetworks codec libraries,
// reached through the virtual-module loader. Each packet is cut into blocks of the
// stream's packet size and decoded block by block to signed 16-bit samples, one frame
// per packet. Registered after FFmpeg's own decoders of these codecs.

#include <memory>
#include <vector>

#include "media/realaudio/PendingS16Frames.h"
#include "media/realaudio/RealAudioLibrary.h"
#include "media/registry/Decoder.h"

// The SIPR flavor of a bit rate: below 5753 -> 2, to 7496 -> 0, to 12248 -> 1, else 3.
int SiprFlavor(int64_t bit_rate);

class TRealAudioDecoder : public IDecoder {
 public:
  int open(const AVCodecParameters& par, const DecoderOptions& options) override;
  int send(const AVPacket* packet) override;
  int receive(AVFrame* frame) override;
  void flush() override;
  void close() override;
  const DecodedParams& params() const override { return FParams; }

 private:
  int OpenCodec();
  int DecodeBlock(const uint8_t* block, std::vector<uint8_t>& out);

  std::shared_ptr<TRealAudioLibrary> FLib;
  TRaHandle FHandle = nullptr;
  TRaInitRecord FRecord;
  std::vector<uint8_t> FExtradata;
  AVCodecID FId = AV_CODEC_ID_NONE;
  int64_t FBitRate = 0;
  uint32_t FFirstOutput = 0;  // the output length of the first decoded block
  TPendingS16Frames FPending;
  DecodedParams FParams;
};

// Lists both decoders after FFmpeg's, and the modules they load; calling it again
// changes nothing.
void RegisterRealAudioDecoders();
