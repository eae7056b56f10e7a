#pragma once
// Finds DTS core frames in any packing and hands them on unchanged. DTS-HD extension
// substreams are consumed without output, so only core frames reach the decoder.

#include <array>

#include "media/parsers/AudioStreamParams.h"
#include "media/parsers/DtsHeader.h"

class TDtsParser : public TAudioFrameParser {
 public:
  static constexpr int kCapacity = 32768;

  TDtsParser() { FStream.codec_id = AV_CODEC_ID_DTS; }
  int parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) override;

 private:
  struct TFound {
    enum { None, Incomplete, Complete } state = None;
    int offset = 0;  // the frame's, or with None the bytes that may be dropped
    TDtsHeader header;
  };
  static TFound Search(const uint8_t* p, int size);
  int ParseHeld(const uint8_t** out, int* out_size, const uint8_t* in, int in_size);
  int ParseInput(const uint8_t** out, int* out_size, const uint8_t* in, int in_size);
  void Hold(const uint8_t* p, int n);
  void Publish(const TDtsHeader& header);

  std::array<uint8_t, kCapacity> FBuffer{};
  int FHeld = 0;
  int FMissing = 0;  // of the frame at the start of the buffer; 0 when none is known
  int FSkip = 0;     // bytes of a substream still to pass over
};
