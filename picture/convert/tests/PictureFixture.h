#pragma once
// Pictures for converter tests: planes of their own with padded strides, filled with a
// marker byte so that untouched samples show.

#include "picture/core/Picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TTestPicture {
 public:
  TTestPicture(EPixelFormat format, int32_t width, int32_t height, bool withAlpha = false, uint8_t fill = 0xEE);
  TTestPicture(const TTestPicture&) = delete;
  TTestPicture& operator=(const TTestPicture&) = delete;

  TQelPictureBase& operator*() { return picture_; }
  const TQelPictureBase& operator*() const { return picture_; }
  uint8_t* Line(int plane, int32_t line) const {
    return picture_.data[plane] + ptrdiff_t{line} * picture_.linesize[plane];
  }
  uint8_t& At(int plane, int32_t x, int32_t line) const { return Line(plane, line)[x]; }
  // Lines of a plane as allocated (chroma planes count their own lines).
  int32_t PlaneLines(int plane) const { return lines_[plane]; }
  // Bytes of a plane's line that belong to the picture.
  int32_t PlaneBytes(int plane) const { return bytes_[plane]; }
  // Fills every picture byte of a plane with a deterministic pattern (seeded noise).
  void Noise(uint32_t seed);

 private:
  TQelPictureBase picture_{};
  std::vector<uint8_t> planes_[4];
  int32_t lines_[4] = {}, bytes_[4] = {};
};
