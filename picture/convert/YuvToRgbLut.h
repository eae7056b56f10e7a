#pragma once
// Building the YUV-to-RGB lookup: the standard, the range, brightness, contrast and
// saturation folded into three range-clipped component tables and four chroma-offset arrays.

#include "picture/convert/ColorStandards.h"
#include "picture/convert/ConvertKernels.h"

#include <functional>

struct TYuvToRgbSettings {
  bool fullRange = false;
  TYUVStandard standard = YUVSTD_SMPTE_170M;
  double brightness = 0.0;
  double contrast = 1.0;  // greater than 0
  double saturation = 1.0;
};

// Component 0 red, 1 green, 2 blue; the value of a clipped intensity 0..255 placed into the
// destination pixel.
using TComponentEntry = std::function<uint32_t(int component, int intensity)>;

// Room above the tables for the ordered dither of 8-bit output.
inline constexpr int32_t kDitherHeadroom = 73;

// Fills lut's tables and offsets. The fixed-point fields are left unfitted.
void BuildYuvToRgbLut(const TYuvToRgbSettings& settings, const TComponentEntry& entry, TYuvToRgb32Lut& lut);

// Finds fixed-point constants that give every component and offset of the tables exactly,
// for a lut whose entries are intensities shifted by rShift, gShift, bShift with alpha in
// red. Sets fixedExact; false when none do.
bool FitYuvToRgbFixedPoint(const TYuvToRgbSettings& settings, TYuvToRgb32Lut& lut);
