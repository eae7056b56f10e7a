#pragma once
// Bit fields of the packed RGB layouts of 16, 8 and 4 bits per pixel, as FFmpeg's
// pixel-format descriptors give them.

#include "picture/core/PixelFormat.h"

#include <cstdint>

struct TRgbField {
  uint8_t shift = 0;
  uint8_t bits = 0;
};

struct TRgbLayout {
  TRgbField red, green, blue;
  uint8_t bytes = 0;        // 2 for the 16-bit words, 1 for bytes and nibbles
  bool bigEndian = false;   // 16-bit words stored high byte first
  bool twoPerByte = false;  // 4-bit: the first pixel in the high nibble
};

// False for formats that are not such a layout (24/32/48/64-bit RGB, palettes, grey, YUV).
bool RgbLayoutOf(EPixelFormat format, TRgbLayout& layout);

// The 16-bit word (or the byte) at a pixel, and back, in the layout's byte order.
uint32_t ReadPackedWord(const TRgbLayout& layout, const uint8_t* p);
void WritePackedWord(const TRgbLayout& layout, uint8_t* p, uint32_t word);

// A field widened to 8 bits by repeating its top bits.
uint8_t WidenField(uint32_t word, const TRgbField& field);
