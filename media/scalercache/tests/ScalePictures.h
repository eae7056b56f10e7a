#pragma once
// Pictures for the scaler-cache tests: a source of fixed noise and the output of
// libswscale called directly, to compare the cache's contexts with.

#include <array>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct TScaleRequest {
  int srcW, srcH;
  AVPixelFormat srcFormat;
  int dstW, dstH;
  AVPixelFormat dstFormat;
  int flags;
};

// A picture in one buffer, planes as av_image_fill_arrays lays them out.
struct TTestPicture {
  TTestPicture(int w, int h, AVPixelFormat format);
  std::vector<uint8_t> bytes;
  std::array<uint8_t*, 4> planes{};
  std::array<int, 4> strides{};
  int height = 0;
};

// The source of a request, filled with noise seeded by its size.
TTestPicture SourcePicture(const TScaleRequest& r);
// The destination made by sws_getContext/sws_scale/sws_freeContext directly.
TTestPicture ScaledDirectly(const TScaleRequest& r, const TTestPicture& source);
