#pragma once
// The colour standards: YUV<->RGB coefficients of each, and the ordered-dither matrices
// for 8-bit RGB output.

#include <array>
#include <cstdint>

enum TYUVStandard : uint8_t { YUVSTD_ITU_709, YUVSTD_FCC, YUVSTD_ITU_624_4, YUVSTD_SMPTE_170M, YUVSTD_SMPTE_240M };
inline constexpr int YUVSTD_COUNT = YUVSTD_SMPTE_240M + 1;

// crv (V to red), cbu (U to blue), cgu and cgv (U and V to green, magnitudes).
struct TYuvToRgbRow {
  float crv, cbu, cgu, cgv;
};
// Yr Yg Yb, Ur Ug Ub, Vr Vg Vb.
using TRgbToYuvRow = std::array<float, 9>;

const TYuvToRgbRow& YuvToRgbCoefficients(TYUVStandard standard, bool fullRange);
const TRgbToYuvRow& RgbToYuvCoefficients(TYUVStandard standard, bool fullRange);

// 8x8 matrices, row after row: amplitudes for 3-bit and for 2-bit fields.
extern const std::array<uint8_t, 64> DitherMatrix32;
extern const std::array<uint8_t, 64> DitherMatrix73;
