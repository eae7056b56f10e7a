/*
 * Finds DTS core frames in arbitrary input pieces and passes over extension substreams. Each call
 * does one of three things: it drops the rest of a substream counted in FSkip, completes bytes
 * held in FBuffer, or searches fresh input. FSkip and FHeld are never both above zero. A return
 * without output still reports how many bytes were consumed, and the caller goes on from there.
 */
#include "media/parsers/DtsParser.h"

#include <algorithm>
#include <cstring>

// Tries every offset in turn and stops at the first header accepted, saying whether the whole
// frame is present.
TDtsParser::TFound TDtsParser::Search(const uint8_t* p, int size) {
  TFound found;
  for (int at = 0; at + static_cast<int>(kDtsHeaderBytes) <= size; ++at) {
    if (!ParseDtsHeader(p + at, size - at, found.header)) continue;
    found.offset = at;
    found.state = size - at < found.header.frame_size ? TFound::Incomplete : TFound::Complete;
    return found;
  }
  // A header may still begin in the last bytes, unless they are padding zeros.
  const int keep = std::min(size, static_cast<int>(kDtsHeaderBytes) - 1);
  // No sync begins with a zero byte, so an all-zero tail cannot start a header. Otherwise 17 bytes
  // are kept: of 100 bytes without a header, 83 may be dropped.
  const bool zeros = std::all_of(p + size - keep, p + size, [](uint8_t b) { return b == 0; });
  found.offset = zeros ? size : size - keep;
  return found;
}

// The source may lie inside FBuffer itself, so the copy must allow overlap.
void TDtsParser::Hold(const uint8_t* p, int n) {
  std::memmove(FBuffer.data(), p, n);
  FHeld = n;
}

void TDtsParser::Publish(const TDtsHeader& h) {
  FStream.codec_id = AV_CODEC_ID_DTS;
  FStream.sample_rate = h.sample_rate;
  FStream.bit_rate = h.bit_rate;
  FStream.channels = h.channels;
  FStream.channel_layout = h.channel_layout;
  FStream.bits_per_raw_sample = h.bits_per_sample;
  FStream.frame_size = h.samples;
  FStream.frame_bits = h.frame_size * 8;
}

// Bytes held from earlier calls: this input completes them or is held with them.
int TDtsParser::ParseHeld(const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  const int room = kCapacity - FHeld;
  // For a known frame, no more than its missing bytes are taken. The largest core frame, 16384
  // bytes widened to 18724 by 14-bit packing, fits the buffer.
  const int take = std::min(FMissing > 0 ? std::min(FMissing, room) : room, in_size);
  std::memcpy(FBuffer.data() + FHeld, in, take);
  FHeld += take;
  if (FMissing > 0) {
    FMissing -= take;
    if (FMissing > 0) return take;
  }
  const TFound f = Search(FBuffer.data(), FHeld);
  if (f.state == TFound::None) {
    // If nothing is worth keeping, FHeld drops to 0 and the next call searches its input directly.
    Hold(FBuffer.data() + f.offset, FHeld - f.offset);
    return take;
  }
  const int end = f.offset + f.header.frame_size;
  const bool substream = f.header.packing == EDtsPacking::Substream;
  if (f.state == TFound::Incomplete) {
    if (substream) {
      // Substreams are never held: the rest of one is passed over as it comes.
      FSkip = end - FHeld;
      FHeld = 0;
    } else {
      // Moving the frame to the front makes FMissing count to its exact end, so the search after
      // the last piece finds it at offset 0.
      Hold(FBuffer.data() + f.offset, FHeld - f.offset);
      FMissing = f.header.frame_size - FHeld;
    }
    return take;
  }
  // Complete: what this input gave beyond the frame's end is given back.
  const int beyond = std::min(take, FHeld - end);
  FHeld = 0;
  if (!substream) {
    Publish(f.header);
    *out = FBuffer.data() + f.offset;
    *out_size = f.header.frame_size;
  }
  return take - beyond;
}

int TDtsParser::ParseInput(const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  const TFound f = Search(in, in_size);
  if (f.state == TFound::None) {
    Hold(in + f.offset, in_size - f.offset);
    return in_size;
  }
  const bool substream = f.header.packing == EDtsPacking::Substream;
  // A complete core frame is handed out as a pointer into the input, without a copy; a complete
  // substream is consumed silently.
  if (f.state == TFound::Complete) {
    if (!substream) {
      Publish(f.header);
      *out = in + f.offset;
      *out_size = f.header.frame_size;
    }
    return f.offset + f.header.frame_size;
  }
  if (substream) {
    // A 100-byte substream at offset 10 of a 50-byte input leaves 60 bytes to skip.
    FSkip = f.offset + f.header.frame_size - in_size;
  } else {
    Hold(in + f.offset, in_size - f.offset);
    FMissing = f.header.frame_size - FHeld;
  }
  return in_size;
}

int TDtsParser::parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) {
  *out = nullptr;
  *out_size = 0;
  if (in_size <= 0) return 0;
  int used = 0;
  if (FSkip > 0) {
    used = std::min(FSkip, in_size);
    FSkip -= used;
  } else if (FHeld > 0) {
    used = ParseHeld(out, out_size, in, in_size);
  } else {
    used = ParseInput(out, out_size, in, in_size);
  }
  Report(params);
  return used;
}
