#pragma once
// The pad colour of a picture: an RGB colour kept as studio-range Y, Cr, Cb.

#include <cstdint>

#include "mediaio/imgproc/ImgProcessingTypes.h"

struct TYCrCb {
  int32_t Y = 16, Cr = 128, Cb = 128;
};

// Y 16..235, Cr and Cb 16..239; the alpha byte is ignored.
TYCrCb YCrCbFromColor(TColor32 color);
// The colour that YCrCbFromColor turns into y: its inverse, opaque, each component
// within 2 of the colour that was stored.
TColor32 ColorFromYCrCb(const TYCrCb& y);
