#pragma once
// Splits MPEG audio (MPEG-1/2/2.5, layers I to III) into frames. Free-format streams are
// cut where the next header starts, so their last frame comes out on flush only.

#include <array>

#include "media/parsers/AudioStreamParams.h"
#include "media/parsers/MpegAudioHeader.h"

class TMpegAudioParser : public TAudioFrameParser {
 public:
  static constexpr int kCapacity = 4096;

  TMpegAudioParser() { FStream.codec_id = AV_CODEC_ID_MP3; }
  int parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) override;

 private:
  bool Append(const uint8_t* data, int n);
  void Search(const uint8_t* in, int left, int& used);
  bool CollectFixed(const uint8_t* in, int left, int& used);
  bool CollectFree(const uint8_t* in, int left, int& used);
  void Publish();

  std::array<uint8_t, kCapacity> FBuffer{};
  int FFill = 0;
  bool FInFrame = false;
  bool FFreeMode = false;
  TMPA_hdr FHeader;
};
