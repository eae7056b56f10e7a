#pragma once
// The decoder of uncompressed pictures from AVI and MOV files ("Raw video"): the
// packet's rows become a picture of the stream's pixel format, or of the format its
// tag and depth name. Rows of DIB pictures with a positive height (tag "TOPD") are
// stored bottom-up. A packet shorter than its picture is refused. Palettes arrive as
// packet side data and stay until the next one.

#include <array>
#include <deque>

#include "media/registry/Decoder.h"
#include "picture/core/Picture.h"

class TRawVideoDecoder : public IDecoder {
 public:
  ~TRawVideoDecoder() override;
  int open(const AVCodecParameters& par, const DecoderOptions& options) override;
  int send(const AVPacket* packet) override;
  int receive(AVFrame* frame) override;
  void flush() override;
  void close() override;
  const DecodedParams& params() const override { return FParams; }

 private:
  int CopyPacket(const AVPacket& packet);
  int64_t PictureBytes() const;

  TQelPictureBase FPicture{};
  AVPixelFormat FFormat = AV_PIX_FMT_NONE;
  uint32_t FTag = 0;
  int FBits = 0;
  int FRowLength = 0;  // source bytes of one row, a multiple of 4
  bool FGuessed = false;
  bool FBottomUp = false;
  std::array<uint8_t, 1024> FPalette{};
  struct TPending {
    int64_t pts, pkt_dts;
  };
  std::deque<TPending> FPending;
  bool FDraining = false;
  DecodedParams FParams;
};

// Lists the decoder ahead of FFmpeg's rawvideo; calling it again changes nothing.
void RegisterRawVideoDecoder();
