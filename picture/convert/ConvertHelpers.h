#pragma once
// Small helpers the converters share: line addresses in a picture's planes, palette
// indices, format sets.

#include "picture/core/Picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Line `line` of a full-size plane (0, or the alpha plane 3).
inline uint8_t* LumaLine(const TQelPictureBase& picture, int plane, int32_t line) {
  return picture.data[plane] + static_cast<intptr_t>(line) * picture.linesize[plane];
}

// The chroma line that covers luma line `line`.
inline uint8_t* ChromaLine(const TQelPictureBase& picture, int plane, int32_t line) {
  const int32_t shift = PixelFormatRow(picture.pixel_format).y_chroma_shift;
  return picture.data[plane] + static_cast<intptr_t>(line >> shift) * picture.linesize[plane];
}

inline bool FormatIn(EPixelFormat format, std::initializer_list<EPixelFormat> set) {
  return std::find(set.begin(), set.end(), format) != set.end();
}

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The index of pixel x in a palette line of `bits` per index: 16-bit little-endian words,
// bytes, or 4 and 2 bits packed from the high bits down (as FFmpeg packs bit streams).
inline uint32_t PaletteIndex(const uint8_t* line, int32_t x, int32_t bits) {
  switch (bits) {
    case 16: return uint32_t{line[2 * ptrdiff_t{x}]} | uint32_t{line[2 * ptrdiff_t{x} + 1]} << 8;
    case 4: return (line[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    case 2: return (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    default: return line[x];
  }
}
