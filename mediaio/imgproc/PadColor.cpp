/*
 * Converts a pad colour to studio-range Y, Cb, Cr with one matrix, and back with that matrix's
 * inverse, computed from it so that the two stay in step. The offsets 16 and 128 are added after
 * the matrix and taken off before the inverse. Both directions round and clamp, so a round trip is
 * close rather than exact.
 */
#include "mediaio/imgproc/PadColor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using TRow = std::array<double, 3>;

// Full-range R, G, B to Y (0..219) and Cb, Cr (-111.5..111.5).
constexpr double kY = 219.0 / 255, kC = 223.0 / 255;
constexpr std::array<TRow, 3> kForward = {{
    {0.2989 * kY, 0.5866 * kY, 0.1145 * kY},
    {-0.16874 * kC, -0.33126 * kC, 0.5 * kC},
    {0.5 * kC, -0.41869 * kC, -0.08131 * kC},
}};

constexpr std::array<TRow, 3> Inverse(const std::array<TRow, 3>& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  std::array<TRow, 3> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give each cofactor its sign without a separate minus; a and b come from j,
      // so the result is already transposed.
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  return r;
}
constexpr std::array<TRow, 3> kBackward = Inverse(kForward);

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

TYCrCb YCrCbFromColor(TColor32 color) {
  const double R = (color >> 16) & 0xFF, G = (color >> 8) & 0xFF, B = color & 0xFF;
  auto dot = [&](const TRow& row) { return row[0] * R + row[1] * G + row[2] * B; };
  TYCrCb y;
  y.Y = RoundHalfEven(dot(kForward[0]) + 16);
  if (y.Y > 234) y.Y = 235;
  // Pure blue comes to about 111.5; rounded up to 112 it would give 240, hence the cap.
  y.Cb = std::min(RoundHalfEven(dot(kForward[1])) + 128, 239);
  y.Cr = std::min(RoundHalfEven(dot(kForward[2])) + 128, 239);
  y.Y = std::max(y.Y, 16);
  y.Cb = std::max(y.Cb, 16);
  y.Cr = std::max(y.Cr, 16);
  return y;
}

TColor32 ColorFromYCrCb(const TYCrCb& y) {
  const TRow v = {double(y.Y - 16), double(y.Cb - 128), double(y.Cr - 128)};
  TColor32 color = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const double c = kBackward[i][0] * v[0] + kBackward[i][1] * v[1] + kBackward[i][2] * v[2];
    // Clamped before the cast, or a negative component would set the bits of its neighbours.
    color |= static_cast<TColor32>(std::clamp(RoundHalfEven(c), 0, 255)) << (16 - 8 * i);
  }
  return color;
}
