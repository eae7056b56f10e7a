/*
 * Makes the test pictures: zeroed buffers, noise for sources, and reference output from libswscale
 * without the cache.
 */
#include "media/scalercache/tests/ScalePictures.h"

#include <gtest/gtest.h>

#include <random>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

// planes point into the buffer of bytes. Moving a picture keeps that buffer and the pointers good;
// a copy's planes would still point into the original.
TTestPicture::TTestPicture(int w, int h, AVPixelFormat format) : height(h) {
  const int size = av_image_get_buffer_size(format, w, h, 1);
  EXPECT_GT(size, 0);
  // A negative size is an error code, which as size_t would ask for a huge buffer.
  bytes.assign(static_cast<size_t>(std::max(size, 0)), 0);
  av_image_fill_arrays(planes.data(), strides.data(), bytes.data(), format, w, h, 1);
}

TTestPicture SourcePicture(const TScaleRequest& r) {
  TTestPicture p(r.srcW, r.srcH, r.srcFormat);
  // 64x48 gives seed 64048, so a rerun compares the same pixels.
  std::mt19937 noise(static_cast<unsigned>(r.srcW * 1000 + r.srcH));
  for (uint8_t& b : p.bytes) b = static_cast<uint8_t>(noise());
  return p;
}

TTestPicture ScaledDirectly(const TScaleRequest& r, const TTestPicture& source) {
  TTestPicture out(r.dstW, r.dstH, r.dstFormat);
  SwsContext* c =
      sws_getContext(r.srcW, r.srcH, r.srcFormat, r.dstW, r.dstH, r.dstFormat, r.flags, nullptr, nullptr, nullptr);
  EXPECT_NE(c, nullptr);
  if (c) {
    EXPECT_EQ(
        sws_scale(c, source.planes.data(), source.strides.data(), 0, r.srcH, out.planes.data(), out.strides.data()),
        r.dstH);
  }
  sws_freeContext(c);
  return out;
}
