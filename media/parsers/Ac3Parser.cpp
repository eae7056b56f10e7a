/*
 * Cuts a byte stream into AC-3 and E-AC-3 frames, handing out at most one per call and returning
 * the bytes consumed. Input slides through an eight-byte window until ParseAc3Header accepts it; a
 * frame wholly inside the input is returned in place, any other is gathered in FFrame. While
 * FNeeded is above zero, each call goes to Continue instead of the search.
 */
#include "media/parsers/Ac3Parser.h"

#include <algorithm>
#include <cstring>

void TAc3Parser::Publish() {
  FStream.codec_id = FHeader.eac3 ? AV_CODEC_ID_EAC3 : AV_CODEC_ID_AC3;
  FStream.sample_rate = FHeader.sample_rate;
  FStream.bit_rate = FHeader.bit_rate;
  FStream.channels = FHeader.channels;
  FStream.frame_size = FHeader.samples;
  FStream.frame_bits = FHeader.frame_size * 8;
}

// Bytes of a frame begun in an earlier call.
int TAc3Parser::Continue(const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  const int n = std::min(FNeeded, in_size);
  std::memcpy(FFrame.data() + FAssembled, in, n);
  FAssembled += n;
  FNeeded -= n;
  if (FNeeded == 0) {
    *out = FFrame.data();
    *out_size = FAssembled;
  }
  return n;
}

int TAc3Parser::parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  *out = nullptr;
  *out_size = 0;
  if (in_size <= 0) return 0;
  if (FNeeded > 0) {
    const int used = Continue(out, out_size, in, in_size);
    Report(params);
    return used;
  }
  int used = 0;
  bool found = false;
  while (used < in_size && !found) {
    // The window outlives the call, so a header split between two inputs is still found.
    std::memmove(FWindow.data(), FWindow.data() + 1, kWindow - 1);
    FWindow[kWindow - 1] = in[used++];
    FWindowFill = std::min(FWindowFill + 1, kWindow);
    found = FWindowFill == kWindow && ParseAc3Header(FWindow.data(), FHeader);
  }
  if (!found) return used;
  Publish();
  Report(params);
  // The next search must gather eight new bytes and cannot match on those of this frame.
  FWindowFill = 0;
  const int rest = FHeader.frame_size - kWindow;
  const int left = in_size - used;
  if (left >= rest) {
    // With eight or more bytes used, the whole header lies in this input and the frame needs no
    // copy.
    if (used >= kWindow) {
      *out = in + used - kWindow;
    } else {
      std::memcpy(FFrame.data(), FWindow.data(), kWindow);
      std::memcpy(FFrame.data() + kWindow, in + used, rest);
      *out = FFrame.data();
    }
    *out_size = FHeader.frame_size;
    return used + rest;
  }
  std::memcpy(FFrame.data(), FWindow.data(), kWindow);
  std::memcpy(FFrame.data() + kWindow, in + used, left);
  FAssembled = kWindow + left;
  FNeeded = rest - left;
  return in_size;
}
