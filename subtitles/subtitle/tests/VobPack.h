#pragma once
// Program-stream packs of sub-picture units, as a VobSub .sub file or a DVD title holds them.

#include <QByteArray>
#include <cstdint>
#include <cstring>

constexpr int kVobPack = 2048;

// One MPEG-2 pack with a private-stream-1 PES packet of substream sub holding payload
// (a PTS when pts >= 0); the rest of the pack is a padding packet.
inline QByteArray Pack(uint8_t sub, const QByteArray& payload, int64_t pts = -1) {
  QByteArray p(kVobPack, '\0');
  auto* b = reinterpret_cast<uint8_t*>(p.data());
  const uint8_t head[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
  memcpy(b, head, 14);
  const int h = pts >= 0 ? 5 : 0;
  int at = 14;
  const int pes_length = 3 + h + 1 + static_cast<int>(payload.size());
  const uint8_t pes[9] = {0,
                          0,
                          1,
                          0xBD,
                          static_cast<uint8_t>(pes_length >> 8),
                          static_cast<uint8_t>(pes_length),
                          0x81,
                          static_cast<uint8_t>(pts >= 0 ? 0x80 : 0),
                          static_cast<uint8_t>(h)};
  memcpy(b + at, pes, 9);
  at += 9;
  if (pts >= 0) {
    b[at++] = static_cast<uint8_t>(0x21 | (pts >> 29 & 0x0E));
    b[at++] = static_cast<uint8_t>(pts >> 22);
    b[at++] = static_cast<uint8_t>(0x01 | (pts >> 14 & 0xFE));
    b[at++] = static_cast<uint8_t>(pts >> 7);
    b[at++] = static_cast<uint8_t>(0x01 | (pts << 1 & 0xFE));
  }
  b[at++] = sub;
  memcpy(b + at, payload.constData(), static_cast<size_t>(payload.size()));
  at += static_cast<int>(payload.size());
  if (at < kVobPack) {
    const int pad = kVobPack - at - 6;
    const uint8_t padding[6] = {0, 0, 1, 0xBE, static_cast<uint8_t>(pad >> 8), static_cast<uint8_t>(pad)};
    memcpy(b + at, padding, 6);
    memset(b + at + 6, 0xFF, static_cast<size_t>(pad));
  }
  return p;
}
