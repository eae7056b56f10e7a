#pragma once
// Splits AC-3 and E-AC-3 streams into frames; each E-AC-3 substream, dependent ones too,
// comes out as a frame of its own.

#include <array>

#include "media/parsers/Ac3Header.h"
#include "media/parsers/AudioStreamParams.h"

class TAc3Parser : public TAudioFrameParser {
 public:
  TAc3Parser() { FStream.codec_id = AV_CODEC_ID_AC3; }
  int parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) override;

 private:
  static constexpr int kWindow = 8;
  int Continue(const uint8_t** out, int* out_size, const uint8_t* in, int in_size);
  void Publish();

  TAc3Header FHeader;
  std::array<uint8_t, kWindow> FWindow{};
  int FWindowFill = 0;
  int FAssembled = 0;
  int FNeeded = 0;
  std::array<uint8_t, 4096> FFrame{};  // the largest E-AC-3 frame: 2048 words
};
