/*
 * Holds the bytes of one packet while its pieces arrive and turns them into an FFmpeg packet. The
 * stream code creates a storage of known size, fills it through add_data, may rearrange the bytes
 * in place, and then build_packet ends its work. The plain storage hands its buffer over, while
 * the video storage copies its bytes behind a slice table collected on the way.
 */
#include "media/realmedia/RmPacketStorage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvPackets.h"
#include "media/realmedia/RmLog.h"
#include "media/registry/ByteReader.h"

void RmLog(int level, const QString& text) { Avutil().av_log(nullptr, level, "%s\n", text.toUtf8().constData()); }

void TRawPacket_Storage::TAvFree::operator()(uint8_t* p) const { Avutil().av_free(p); }

TRawPacket_Storage::TRawPacket_Storage(int stream_index, int64_t pos, int64_t pts, int size)
    : Fpts(pts), Fpos(pos), Fstream_index(stream_index), Fsize(std::max(size, 0)) {
  Fdata.reset(static_cast<uint8_t*>(Avutil().av_mallocz(size_t(Fsize) + AV_INPUT_BUFFER_PADDING_SIZE)));
  if (!Fdata) throw std::bad_alloc();
}

TRawPacket_Storage::~TRawPacket_Storage() = default;

int TRawPacket_Storage::add_data(ByteReader& input, int offset, int length) {
  const int at = std::clamp(offset, 0, Fsize);
  const int n = std::min(length, Fsize - at);
  const int got = n > 0 ? std::max(input.read(Fdata.get() + at, n), 0) : 0;
  // The fill is where the latest piece ends, not a sum. With size 100, a piece of 50 bytes at
  // offset 80 is cut to 20 and sets it to 100, which counts as complete.
  Fdata_pos = at + got;
  return got;
}

bool TRawPacket_Storage::build_packet(AVPacket* packet) {
  // The buffer leaves the storage here, so a storage can be built only once.
  if (!AdoptAvPacketData(packet, Fdata.release(), Fsize)) return false;
  packet->stream_index = Fstream_index;
  packet->dts = Fpts;
  packet->pts = AV_NOPTS_VALUE;
  packet->pos = Fpos;
  if (FKeyFrame) packet->flags |= AV_PKT_FLAG_KEY;
  return true;
}

void TRawPacket_Storage::reorder_sipr(int block_size) {
  static constexpr uint8_t kSwaps[38][2] = {
      {0, 63},  {1, 22},  {2, 44},  {3, 90},  {5, 81},  {7, 31},  {8, 86},  {9, 58},  {10, 36}, {12, 68},
      {13, 39}, {14, 73}, {15, 53}, {16, 69}, {17, 57}, {19, 88}, {20, 34}, {21, 71}, {24, 46}, {25, 94},
      {26, 54}, {28, 75}, {29, 50}, {32, 70}, {33, 92}, {35, 74}, {38, 85}, {40, 56}, {42, 87}, {43, 65},
      {45, 59}, {48, 79}, {49, 93}, {51, 89}, {55, 95}, {61, 76}, {67, 83}, {77, 80}};
  // 96 blocks of block_size nibbles must lie inside the data.
  if (block_size <= 0 || int64_t(block_size) * 96 > int64_t(Fsize) * 2) return;
  uint8_t* buf = Fdata.get();
  // An even nibble number is the low half of its byte, an odd one the high half. With a block size
  // of 5, block 1 is nibbles 5 to 9 and starts in the high half of byte 2.
  const auto nibble = [buf](int n) { return n & 1 ? buf[n >> 1] >> 4 : buf[n >> 1] & 15; };
  const auto set = [buf](int n, int v) {
    buf[n >> 1] = n & 1 ? uint8_t((buf[n >> 1] & 15) | v << 4) : uint8_t((buf[n >> 1] & 0xF0) | v);
  };
  for (const auto& pair : kSwaps) {
    int i = pair[0] * block_size, j = pair[1] * block_size;
    for (int k = 0; k < block_size; ++k, ++i, ++j) {
      const int x = nibble(i), y = nibble(j);
      set(i, y);
      set(j, x);
    }
  }
}

void TRawPacket_Storage::swap_bytes() {
  uint8_t* buf = Fdata.get();
  // An odd last byte stays as it is.
  for (int i = 0; i + 1 < Fsize; i += 2) std::swap(buf[i], buf[i + 1]);
}

int TPacket_Storage::add_data(ByteReader& input, int offset, int length) {
  const int at = std::clamp(offset, 0, Fsize);
  // The 129th slice has no room in the table; its bytes are still read, but build_packet will
  // refuse the frame.
  if (Fnb_chunks == kMaxSlices)
    FOverflow = true;
  else
    Fchunks[size_t(Fnb_chunks++)] = uint32_t(at);
  return TRawPacket_Storage::add_data(input, at, length);
}

bool TPacket_Storage::build_packet(AVPacket* packet) {
  if (Fnb_chunks == 0 || FOverflow) return false;
  // Three slices give a header of 1 + 8 * 3 = 25 bytes, and the count byte holds 2.
  const int header = 1 + 8 * Fnb_chunks;
  if (Avcodec().av_new_packet(packet, header + Fsize) < 0) return false;
  uint8_t* out = packet->data;
  out[0] = uint8_t(Fnb_chunks - 1);
  for (int i = 0; i < Fnb_chunks; ++i) {
    uint8_t* e = out + 1 + 8 * ptrdiff_t{i};
    const uint32_t words[2] = {1, Fchunks[size_t(i)]};
    for (int w = 0; w < 2; ++w)
      for (int b = 0; b < 4; ++b) e[4 * w + b] = uint8_t(words[w] >> (8 * b));
  }
  // Copied rather than handed over, since the table must stand before the frame in one buffer.
  std::memcpy(out + header, Fdata.get(), size_t(Fsize));
  packet->stream_index = Fstream_index;
  packet->dts = Fpts;
  packet->pts = AV_NOPTS_VALUE;
  packet->pos = Fpos;
  if (FKeyFrame) packet->flags |= AV_PKT_FLAG_KEY;
  return true;
}
