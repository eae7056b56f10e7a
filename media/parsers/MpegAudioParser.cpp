/*
 * Cuts a byte stream arriving in pieces of any size into whole frames, at most one per call.
 * parse() switches between Search(), which slides a 4-byte window until a header decodes, and a
 * collecting step picked by FFreeMode: CollectFixed() knows the frame's length, while
 * CollectFree() has to meet the next header first. FBuffer, FFill, FInFrame and FHeader carry over
 * between calls, so a frame may span them. The pointer given out leads into FBuffer and holds only
 * until the next parse().
 */
#include "media/parsers/MpegAudioParser.h"

#include <algorithm>
#include <cstring>

// A frame that would not fit is dropped whole and the search starts again: handing on
// the part after the overflow would give the decoder a broken frame.
bool TMpegAudioParser::Append(const uint8_t* data, int n) {
  if (FFill + n > kCapacity) {
    FFill = 0;
    FInFrame = false;
    return false;
  }
  std::memcpy(FBuffer.data() + FFill, data, n);
  FFill += n;
  return true;
}

void TMpegAudioParser::Publish() {
  static constexpr AVCodecID kByLayer[] = {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3};
  FStream.codec_id = kByLayer[FHeader.layer_number - 1];
  // A free-format header gives no bit rate, so both values wait until CollectFree() has measured a
  // frame.
  if (!FFreeMode) {
    FStream.bit_rate = int64_t{FHeader.bitrate_kbps} * 1000;
    FStream.frame_bits = static_cast<int>(FHeader.frame_length * 8);
  }
  FStream.sample_rate = static_cast<int>(FHeader.sample_rate);
  FStream.channels = static_cast<int>(FHeader.nb_channels);
  FStream.frame_size = static_cast<int>(FHeader.frame_size);
  FStream.sub_id = static_cast<int>(FHeader.layer_number);
}

void TMpegAudioParser::Search(const uint8_t* in, int left, int& used) {
  // More than four bytes remain only after a free-format frame. The last four are the header that
  // ended it and now open the next frame, so no input is consumed.
  if (FFill > 4) {
    std::memmove(FBuffer.data(), FBuffer.data() + FFill - 4, 4);
    FFill = 4;
  } else {
    const int n = std::min(4 - FFill, left);
    Append(in, n);
    used += n;
  }
  if (FFill < 4) return;
  if (DecodeMpaHeader(FBuffer.data(), FHeader)) {
    FInFrame = true;
    FFreeMode = FHeader.free_format != 0;
    Publish();
  } else {
    // Only one byte is dropped, as a real header may start within the four just rejected.
    std::memmove(FBuffer.data(), FBuffer.data() + 1, 3);
    FFill = 3;
  }
}

bool TMpegAudioParser::CollectFixed(const uint8_t* in, int left, int& used) {
  const int n = std::min(left, static_cast<int>(FHeader.frame_length) - FFill);
  used += n;
  if (!Append(in, n)) return false;
  return FFill == static_cast<int>(FHeader.frame_length);
}

bool TMpegAudioParser::CollectFree(const uint8_t* in, int left, int& used) {
  const int known = static_cast<int>(FHeader.frame_length);
  if (FFill < known) {
    const int n = std::min(left, known - FFill);
    used += n;
    Append(in, n);
    return false;
  }
  ++used;
  if (!Append(in, 1)) return false;
  // The next header may begin only after this frame's own.
  if (FFill < 8) return false;
  // Decoding into a copy of the current record keeps the layer bound, so a header of another layer
  // amid the data does not end the frame.
  TMPA_hdr next = FHeader;
  if (!DecodeMpaHeader(FBuffer.data() + FFill - 4, next)) return false;
  const uint32_t length = FFill - 4;
  FHeader = next;
  FHeader.frame_length = length;
  // For 300 bytes of 1152 samples at 48 kHz this is 2400 bits, and the rate below comes to 100000
  // bit/s.
  FStream.frame_bits = static_cast<int>(length * 8);
  // Bits per frame over the frame's duration: layer I and MPEG-2 layer III frames hold
  // fewer samples than 1152.
  FStream.bit_rate = int64_t{FStream.frame_bits} * FStream.sample_rate / FStream.frame_size;
  return true;
}

int TMpegAudioParser::parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  *out = nullptr;
  *out_size = 0;
  if (in_size <= 0) {
    if (FInFrame && FFreeMode && FFill > 0) {
      *out = FBuffer.data();
      *out_size = FFill;
      FFill = 0;
      FInFrame = false;
    }
    Report(params);
    return 0;
  }
  int used = 0;
  while (used < in_size) {
    const uint8_t* at = in + used;
    const int left = in_size - used;
    if (!FInFrame) {
      Search(at, left, used);
    } else if (!FFreeMode) {
      if (CollectFixed(at, left, used)) {
        *out = FBuffer.data();
        *out_size = FFill;
        FFill = 0;
        FInFrame = false;
        break;
      }
    } else if (CollectFree(at, left, used)) {
      *out = FBuffer.data();
      *out_size = FFill - 4;
      FInFrame = false;
      break;
    }
  }
  Report(params);
  return used;
}
