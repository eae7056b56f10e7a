#pragma once
// The hot per-line-pair kernels of the colour converters, in plain, SSE4.1, AVX2 and
// AVX-512 variants bound once. The plain variants read the converters' tables, which
// define the results; the vector variants compute the same numbers in fixed point and are
// used only when the converter has checked that fixed point reproduces its tables for
// every input.

#include "picture/simd/SimdLevel.h"

#include <cstdint>
#include <vector>

// YUV to 32-bit RGB. A pixel is red[Y + offR[V]] | green[Y + offGU[U] + offGV[V]] |
// blue[Y + offB[U]], the tables counted from index kmin and holding alpha in red.
struct TYuvToRgb32Lut {
  int32_t kmin = 0;
  std::vector<uint32_t> red, green, blue;
  int16_t offR[256], offGU[256], offGV[256], offB[256];
  // Fixed point in 16-bit lanes: with x = k - lumaBias, component = clamp(x + mulhrs(x,
  // gainMul)), mulhrs(x, m) being (x * m + 2^14) >> 15 (the gain less one, so that 16 bits
  // hold it exactly); chroma offsets ((w - 128) * cMul[i] + cAdd) >> cShift for offR,
  // offGU, offGV, offB.
  bool fixedExact = false;
  int16_t gainMul = 0, lumaBias = 0;
  int32_t cMul[4] = {}, cAdd = 0, cShift = 0;
  uint32_t rShift = 0, gShift = 0, bShift = 0, alpha = 0;
};

// Where a multiplier misses its table at one byte value: the sum of row (0 Y, 1 U, 2 V) gets
// delta where the byte at position is value. Where highExact, the share is also exactly
// ((i + highOffset) * highMul) >> 16 for every byte i, the high half of a 16-bit product,
// whose finer multiplier and free rounding point need no patch.
struct TRgbToYuvException {
  int8_t row = 0, position = 0;
  int16_t value = 0, delta = 0;
  bool highExact = false;
  int16_t highOffset = 0, highMul = 0;
};

// RGB to YUV contributions by byte position of a pixel (Y with the luma offset in
// position 0). In fixed point one contribution is (i * mul + 2^14) >> 15 with a signed
// mul, which is what mulhrs computes, so a sum of them needs no sign branches; the few
// near ties that no multiplier reproduces are listed as exceptions.
struct TRgbToYuvLut {
  int16_t Y[3][256], U[3][256], V[3][256];
  bool fixedExact = false;
  int16_t lumaOffset = 0;
  int16_t mul[3][3] = {};  // [Y, U, V][position]
  TRgbToYuvException exceptions[9];
  int32_t exceptionCount = 0;
};

// Line pair n of an RGB stripe starts at src + 2n * srcStride; its luma lines at
// y + 2n * yStride and the next line, its chroma lines at u + n * uStride, v + n * vStride.
struct TRgbToYuvLines {
  const uint8_t* src;
  intptr_t srcStride;
  uint8_t *y, *u, *v;
  intptr_t yStride, uStride, vStride;
  int32_t pairs, linePairs;  // column pairs per line, line pairs
};

struct TConvertKernels {
  // Two luma lines and their chroma line to two lines of 32-bit pixels; pairs column pairs.
  void (*Yuv420ToRgb32)(const TYuvToRgb32Lut& lut, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                        const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t pairs);
  // Line pairs of 24-bit (bytesPerPixel 3) or 32-bit (4) pixels, colour from byte
  // firstByte, to luma line pairs and one line each of U and V per pair. A whole stripe
  // per call, so that the vector constants are set up once.
  void (*RgbToYuv420)(const TRgbToYuvLut& lut, const TRgbToYuvLines& lines, int32_t bytesPerPixel, int32_t firstByte);
  // Chroma merges to 4:2:0, averages rounded down.
  void (*AverageLines)(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t count);
  void (*AveragePairs)(const uint8_t* src, uint8_t* dst, int32_t count);
  void (*AverageBlocks)(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t count);
  // A packed 4:2:2 line pair, luma at byte lumaByte (0 or 1) of each two and U, V at the
  // other bytes of each four, to two luma lines and one line each of U and V.
  void (*Packed422ToYuv420)(const uint8_t* s0, const uint8_t* s1, int32_t lumaByte, uint8_t* y0, uint8_t* y1,
                            uint8_t* u, uint8_t* v, int32_t pairs);
};

// The table bound to SimdLevel().
const TConvertKernels& ConvertKernels();
// The table of one level; nullptr when the host cannot run it.
const TConvertKernels* ConvertKernelsAt(ESimdLevel level);

namespace convert_kernels {
extern const TConvertKernels kPlain;
extern const TConvertKernels kSse41;
extern const TConvertKernels kAvx2;
// AVX2's kernels but for 32-bit RGB to YUV 4:2:0, which runs in 512-bit vectors.
extern const TConvertKernels kAvx512;
// That kernel; 24-bit pixels and tables it cannot reproduce go to AVX2's.
void RgbToYuv420Avx512(const TRgbToYuvLut& lut, const TRgbToYuvLines& lines, int32_t bytesPerPixel, int32_t firstByte);
}  // namespace convert_kernels
