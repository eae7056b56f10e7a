#pragma once
// Picture contents and comparisons shared by the scaler tests.

#include <cmath>
#include <vector>

#include "picture/convert/tests/PictureFixture.h"

// Every picture byte of every plane, line after line.
inline std::vector<uint8_t> PictureBytes(const TTestPicture& pic) {
  std::vector<uint8_t> out;
  for (int p = 0; p < 4; ++p)
    for (int32_t y = 0; y < pic.PlaneLines(p); ++y)
      out.insert(out.end(), pic.Line(p, y), pic.Line(p, y) + pic.PlaneBytes(p));
  return out;
}

// A smooth picture with some texture: what a scaler meets in practice.
inline void SmoothFill(TTestPicture& pic, int seed) {
  for (int p = 0; p < 4; ++p)
    for (int32_t y = 0; y < pic.PlaneLines(p); ++y)
      for (int32_t x = 0; x < pic.PlaneBytes(p); ++x)
        pic.At(p, x, y) =
            uint8_t(128 + 90 * std::sin(x * 0.05 + seed) * std::cos(y * 0.07 - p) + 30 * std::sin(x * y * 0.001));
}
