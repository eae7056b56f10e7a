#pragma once
// The pixel format of raw pictures that come without one: AVI pictures by their bits
// per pixel (codec tag 0), MOV "raw " pictures likewise, others by their FourCC.
// Whatever a table does not hold is YUV 4:2:0.

#include <cstdint>

#include "media/ff/AvEntries.h"

AVPixelFormat GuessRawPixelFormat(uint32_t codec_tag, int bits_per_pixel);
