#pragma once
// What the DMO decoder and the modules behind it agree on: the input subtype of each
// codec, the video output formats in order of preference, and the row stride of a
// picture in each.

#include <span>

#include "media/dmo/ComLite.h"
#include "media/ff/AvEntries.h"

struct TDmoPixFmt {
  GUID subtype;
  uint32_t fourcc;  // 0 for the RGB subtypes
  AVPixelFormat pix_fmt;
  int bits;
  const char* name;
};

// I420, YV12, YUY2, NV12, UYVY, RGB24, RGB32, RGB8, RGB555, RGB565.
std::span<const TDmoPixFmt> DmoVideoOutputFormats();
// The input subtype's first field for the codec; known false for codecs without one.
uint32_t DmoInputTag(AVCodecID id, bool& known);
// The codec of an input subtype's first field; AV_CODEC_ID_NONE when none.
AVCodecID DmoCodecOfTag(uint32_t tag);
// Bytes per picture row in the format (the luma row for the planar ones); 0 when unknown.
int DmoStride(AVPixelFormat fmt, int width);
// Bytes of a top-down picture in the row's format at this size.
size_t DmoPictureSize(const TDmoPixFmt& row, int width, int height);
