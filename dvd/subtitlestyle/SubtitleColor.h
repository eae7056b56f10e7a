#pragma once
// The two colour shapes of subtitles: TColor32 (alpha in the top byte, then red, green,
// blue) and TRGBA, the four bytes R, G, B, A in memory order of FFmpeg and VobSub palettes.

#include <cstdint>

using TColor32 = uint32_t;

struct TRGBA {
  uint8_t R, G, B, A;
};

// Red and blue trade places: a TColor32 becomes a TRGBA read as a little-endian word.
constexpr uint32_t SwapRedBlue(uint32_t colour) {
  return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}

constexpr TColor32 RGBAToColor32(TRGBA c) {
  return uint32_t{c.A} << 24 | uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B;
}

// The TRGBA as one little-endian 32-bit value: alpha most significant, then B, G, R.
constexpr uint32_t RGBAValue(TRGBA c) { return uint32_t{c.A} << 24 | uint32_t{c.B} << 16 | uint32_t{c.G} << 8 | c.R; }

constexpr TRGBA ValueToRGBA(uint32_t v) {
  return TRGBA{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
               static_cast<uint8_t>(v >> 24)};
}
