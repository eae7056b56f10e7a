/*
 * Turns a stream of AC-3 or DTS bytes into fixed-size S/PDIF blocks. The push methods gather input
 * in AC3buf, look for a sync word and wait until a whole frame is held; what is incomplete stays
 * for the next push. WriteBurst wraps the frame behind an 8-byte preamble, and SendBlockWhenDue
 * passes the assembled block to the sink. Both stream kinds share the same buffers and counters.
 */
#include "audio/output/SpdifFramer.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/Log.h"
#include "media/parsers/Ac3Header.h"
#include "media/parsers/DtsHeader.h"

namespace {
constexpr uint8_t kAc3Sync[2] = {0x0B, 0x77};
constexpr uint8_t kDtsSync[4] = {0x7F, 0xFE, 0x80, 0x01};
// Headers are read only when more bytes than this are held, which keeps the fixed indexes below
// inside AC3buf.
constexpr int kAc3Hold = 256;
constexpr int kDtsHold = 1005;
}  // namespace

TSpdifFramer::TSpdifFramer(TBlockSink sink) : FSink(std::move(sink)), SPDIF_Buf(kAssemblyBytes, 0) {}

// Answers an index from the start of the buffer, not from the starting point, or -1. A start
// beyond the end is clamped and finds nothing.
int TSpdifFramer::FindSync(const uint8_t* sync, int syncLen, int from) const {
  const auto begin = AC3buf.begin() + std::min<ptrdiff_t>(from, static_cast<ptrdiff_t>(AC3buf.size()));
  const auto it = std::search(begin, AC3buf.end(), sync, sync + syncLen);
  return it == AC3buf.end() ? -1 : static_cast<int>(it - AC3buf.begin());
}

// True means a sync word is now at the front with more than keepAfter bytes held; false tells the
// caller to return and wait for input.
bool TSpdifFramer::Resync(const uint8_t* sync, int syncLen, int from, int keepAfter) {
  const int at = FindSync(sync, syncLen, from);
  const int held = static_cast<int>(AC3buf.size());
  if (at < 0) {
    // No sync: keep only the bytes that may start one, so the buffer cannot grow.
    Drop(std::max(0, held - (syncLen - 1)));
    return false;
  }
  if (held - at <= keepAfter) {
    Drop(at);
    return false;
  }
  Drop(at);
  return true;
}

void TSpdifFramer::Drop(int bytes) { AC3buf.erase(AC3buf.begin(), AC3buf.begin() + bytes); }

void TSpdifFramer::WriteBurst(int frameBytes, int payloadBytes, int samples, uint8_t dataType) {
  const int burst = samples < 512 ? 1024 : 2048;
  // The preamble takes 8 bytes, so a 2048-byte burst carries 2040 at most.
  if (payloadBytes > burst - 8) {
    AddToLog(LK_WARNING, QString("S/PDIF: a frame of %1 bytes does not fit its %2-byte burst and is skipped")
                             .arg(frameBytes)
                             .arg(burst));
    Drop(frameBytes);
    return;
  }
  // A burst behind earlier ones that would pass the assembly buffer goes into the next block.
  if (SPDIF_Pos + burst > kAssemblyBytes) {
    // Raising the count to 1536 makes the pending block due at once and keeps the count from going
    // negative when 1536 is taken off.
    SPDIF_Samples = std::max(SPDIF_Samples, 1536);
    SendBlockWhenDue();
  }
  uint8_t* p = SPDIF_Buf.data() + SPDIF_Pos;
  std::memset(p, 0, static_cast<size_t>(burst));
  // The length is stored in bits, low byte first: a 1536-byte frame is 12288 bits, 0x3000, written
  // as 00 30.
  const int bits = frameBytes * 8;
  p[0] = 0x72;
  p[1] = 0xF8;
  p[2] = 0x1F;
  p[3] = 0x4E;
  p[4] = dataType;
  p[5] = 0;
  p[6] = static_cast<uint8_t>(bits & 0xFF);
  p[7] = static_cast<uint8_t>((bits >> 8) & 0xFF);
  // A DTS frame of odd length takes one byte more, zero when the buffer ends there.
  const auto at = [this](int i) { return static_cast<size_t>(i) < AC3buf.size() ? AC3buf[static_cast<size_t>(i)] : 0; };
  // The stream holds big-endian 16-bit words and the output little-endian ones, so each pair is
  // swapped: 0B 77 becomes 77 0B.
  for (int i = 0; i + 1 < payloadBytes; i += 2) {
    p[8 + i] = at(i + 1);
    p[9 + i] = at(i);
  }
  // The frame's own length is removed, not the payload's. A byte borrowed to even out an odd frame
  // thus stays as the first of the next one.
  Drop(frameBytes);
  SPDIF_Pos += burst;
  SPDIF_Samples += samples;
  SendBlockWhenDue();
}

// A block is due after 1536 samples or when it is full: three bursts of 512 samples complete one.
// Samples beyond 1536 carry over to the next block.
void TSpdifFramer::SendBlockWhenDue() {
  if (SPDIF_Samples <= 1535 && SPDIF_Pos < kBlockBytes) return;
  if (SPDIF_Pos < kBlockBytes)
    std::memset(SPDIF_Buf.data() + SPDIF_Pos, 0, static_cast<size_t>(kBlockBytes - SPDIF_Pos));
  FSink(SPDIF_Buf.data());
  SPDIF_Pos = 0;
  SPDIF_Samples -= 1536;
}

void TSpdifFramer::PushAC3Data(const uint8_t* src, int len) {
  if (len > 0) AC3buf.insert(AC3buf.end(), src, src + len);
  while (static_cast<int>(AC3buf.size()) > kAc3Hold) {
    if (!(AC3buf[0] == 0x0B && AC3buf[1] == 0x77) && !Resync(kAc3Sync, 2, 0, kAc3Hold)) return;
    if (static_cast<int>(AC3buf.size()) <= kAc3Hold) return;
    TAc3Header h;
    if (!ParseAc3Header(AC3buf.data(), h)) {
      // The search starts behind the present sync word, as it would otherwise find the same bad
      // header again and never advance.
      if (!Resync(kAc3Sync, 2, 2, kAc3Hold)) return;
      continue;
    }
    frmsize = h.frame_size;
    frmsizecod = h.eac3 ? static_cast<uint8_t>(AC3buf[4] >> 6) : static_cast<uint8_t>(AC3buf[4] & 0x3F);
    // The frame stays at the front and its header is parsed again when more bytes arrive.
    if (static_cast<int>(AC3buf.size()) < h.frame_size) return;
    const int substream = (AC3buf[2] >> 3) & 7;
    if (h.eac3 && (h.stream_type != 0 || substream != 0)) {
      // Only the first independent substream is passed through; the others are dropped
      // so that the framing goes on behind them.
      Drop(h.frame_size);
      continue;
    }
    WriteBurst(h.frame_size, h.frame_size, h.samples, 1);
  }
}

void TSpdifFramer::PushDTSData(const uint8_t* src, int len) {
  if (len > 0) AC3buf.insert(AC3buf.end(), src, src + len);
  while (static_cast<int>(AC3buf.size()) > kAc3Hold) {
    if (!std::equal(kDtsSync, kDtsSync + 4, AC3buf.begin()) && !Resync(kDtsSync, 4, 0, kDtsHold)) return;
    if (static_cast<int>(AC3buf.size()) <= kDtsHold) return;
    const uint8_t* b = AC3buf.data();
    const bool normal = (b[4] >> 7) == 1;  // frame type 1 is a normal frame, 0 a termination frame
    // Seven bits spread over two bytes, stored less one: a low bit of 0 and a b[5] of 0x3C give 15
    // + 1 = 16 blocks, or 512 samples.
    const int blocks = (((b[4] & 1) << 6) | (b[5] >> 2)) + 1;
    const int size = (((b[5] & 3) << 12) | (b[6] << 4) | (b[7] >> 4)) + 1;
    TDtsHeader h;
    // The bit positions above hold only for 16-bit big-endian packing, which the byte swap in
    // WriteBurst also expects.
    const bool parsed = ParseDtsHeader(b, AC3buf.size(), h) && h.packing == EDtsPacking::Be16;
    const bool usable = parsed && normal && h.sample_rate == 48000 && size >= 96 && size <= 8192 &&
                        (blocks == 8 || blocks == 16 || blocks == 32 || blocks == 64 || blocks == 128);
    if (!usable) {
      // The search resumes behind the frame (or the sync word when the size is unusable).
      const int skip = size >= 96 ? size : 2;
      // Waits for the whole rejected frame, so that the search can start behind it and not inside
      // its data.
      if (static_cast<int>(AC3buf.size()) < skip) return;
      if (!Resync(kDtsSync, 4, skip, kDtsHold)) return;
      continue;
    }
    frmsize = size;
    if (static_cast<int>(AC3buf.size()) < size) return;
    const uint8_t type = blocks == 16 ? 11 : blocks == 32 ? 12 : blocks == 64 ? 13 : 0;
    // The payload is rounded up to whole 16-bit words, 1007 bytes to 1008, while the frame length
    // stays exact.
    WriteBurst(size, (size + 1) & ~1, blocks * 32, type);
  }
}
