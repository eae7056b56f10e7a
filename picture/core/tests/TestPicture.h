#pragma once
// A picture that frees itself, with line access for the tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "picture/core/Picture.h"

using TBytes = std::vector<uint8_t>;

struct TPicture : TQelPictureBase {
  TPicture() : TQelPictureBase{} {}
  // Allocated and zeroed.
  TPicture(int w, int h, EPixelFormat f, bool alpha = false) : TQelPictureBase{} {
    EXPECT_TRUE(AllocPicture(*this, w, h, f, alpha, false));
    if (data[0]) std::fill_n(data[0], buffer_size, 0);
    if (alpha && data[3]) std::fill_n(data[3], linesize[3] * h, 0);
  }
  TPicture(const TPicture&) = delete;
  ~TPicture() { FreePicture(*this); }

  TBytes Line(int plane, int y, int n) const {
    const uint8_t* p = data[plane] + ptrdiff_t{y} * linesize[plane];
    return TBytes(p, p + n);
  }
  void SetLine(int plane, int y, const TBytes& b) {
    std::copy(b.begin(), b.end(), data[plane] + ptrdiff_t{y} * linesize[plane]);
  }
};

inline TBytes Bytes(const uint8_t* p, size_t n) { return TBytes(p, p + n); }
