#pragma once
// The Windows Media decoders on the decoder DMOs, reached through the DMO table: the
// input media type is built from the stream's parameters, the output is the first
// format of the preference list the DMO offers (video) or 16-bit PCM (audio), and
// packets go through IMediaObject in the old decode shape: a call consumes the packet,
// or, while the DMO holds output back, consumes nothing and delivers output so that
// the same packet is offered again. Registered after FFmpeg's own decoders.

#include <deque>
#include <vector>

#include "media/dmo/ComLite.h"
#include "media/ff/AvOwners.h"
#include "media/registry/Decoder.h"

class TDmoDecoder : public IDecoder {
 public:
  ~TDmoDecoder() override { close(); }
  int open(const AVCodecParameters& par, const DecoderOptions& options) override;
  int send(const AVPacket* packet) override;
  int receive(AVFrame* frame) override;
  void flush() override;
  void close() override;
  const DecodedParams& params() const override { return FParams; }

  // The output subtype set (video) and the input format block (for tests).
  const GUID& OutputSubtype() const { return FOutputType.subtype; }
  const std::vector<uint8_t>& InputFormat() const { return FInputFormat; }
  // One call of the old decode shape: the packet bytes consumed.
  int DecodeOnce(const AVPacket& packet);

 private:
  int Fail(int code);
  int SetUpInput(const AVCodecParameters& par, uint32_t tag);
  int SetUpOutput(const AVCodecParameters& par);
  void ReadAudioOutput(int64_t pts);
  void ReadVideoOutput(const AVPacket& packet);

  IUnknown* FObject = nullptr;
  IMediaObject* FMedia = nullptr;
  DMO_MEDIA_TYPE FInputType{}, FOutputType{};
  std::vector<uint8_t> FInputFormat, FOutputFormat;
  DWORD FOutputSize = 0, FOutputAlignMask = 0;
  bool FAudio = false, FSyncPending = false, FMoreOutput = false;
  int FChannels = 0, FSampleRate = 0, FWidth = 0, FHeight = 0;
  AVPixelFormat FPixFmt = AV_PIX_FMT_NONE;
  int FStride = 0;
  size_t FLumaSize = 0, FChromaSize = 0;
  uint8_t* FPicture = nullptr;
  int FInputCount = 0, FOutputCount = 0;
  std::deque<TAvFramePtr> FPending;
  bool FDraining = false;
  DecodedParams FParams;
};

// Lists the eight decoders after FFmpeg's, and the modules they load; calling it again
// changes nothing.
void RegisterDmoDecoders();
