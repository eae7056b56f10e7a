/*
 * Scalar conversion between YUV 4:2:0 and RGB by table lookup, one 2x2 pixel block per chroma
 * sample. Other kernels hand these two functions the column pairs left after their last full
 * vector, so both take row pointers already moved to the first pair to do. The table at the end
 * joins them with the line-merging loops.
 */
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/MergeLines.h"
#include "picture/convert/PlainKernels.h"

#include <algorithm>
#include <cstring>

void PlainYuv420ToRgb32(const TYuvToRgb32Lut& lut, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                        const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t pairs) {
  // Moved back by kmin so that an offset plus a luma value equal to kmin lands on element 0.
  const uint32_t* red = lut.red.data() - lut.kmin;
  const uint32_t* green = lut.green.data() - lut.kmin;
  const uint32_t* blue = lut.blue.data() - lut.kmin;
  for (int32_t i = 0; i < pairs; ++i) {
    const uint32_t* r = red + lut.offR[v[i]];
    const uint32_t* g = green + lut.offGU[u[i]] + lut.offGV[v[i]];
    const uint32_t* b = blue + lut.offB[u[i]];
    for (int32_t c = 2 * i; c < 2 * i + 2; ++c) {
      // The three words are ORed, so a component's table entries must leave the other components'
      // bits clear.
      const uint32_t upper = r[y0[c]] | g[y0[c]] | b[y0[c]];
      const uint32_t lower = r[y1[c]] | g[y1[c]] | b[y1[c]];
      std::memcpy(d0 + 4 * ptrdiff_t{c}, &upper, 4);
      std::memcpy(d1 + 4 * ptrdiff_t{c}, &lower, 4);
    }
  }
}

void PlainRgbToYuv420(const TRgbToYuvLut& lut, const uint8_t* s0, const uint8_t* s1, int32_t bytesPerPixel,
                      int32_t firstByte, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, int32_t pairs) {
  s0 += firstByte;
  s1 += firstByte;
  for (ptrdiff_t i = 0; i < pairs; ++i) {
    int32_t su = 0, sv = 0;
    for (ptrdiff_t c = 2 * i; c < 2 * i + 2; ++c) {
      for (int32_t line = 0; line < 2; ++line) {
        const uint8_t* p = (line ? s1 : s0) + c * bytesPerPixel;
        const int32_t y = lut.Y[0][p[0]] + lut.Y[1][p[1]] + lut.Y[2][p[2]];
        (line ? y1 : y0)[c] = static_cast<uint8_t>(std::clamp(y, 0, 255));
        su += lut.U[0][p[0]] + lut.U[1][p[1]] + lut.U[2][p[2]];
        sv += lut.V[0][p[0]] + lut.V[1][p[1]] + lut.V[2][p[2]];
      }
    }
    // su sums four pixels, so 512 is four times the chroma centre of 128: su = -100 gives 412 >> 2
    // = 103.
    u[i] = static_cast<uint8_t>(std::clamp((su + 512) >> 2, 0, 255));
    v[i] = static_cast<uint8_t>(std::clamp((sv + 512) >> 2, 0, 255));
  }
}

namespace {

void RgbToYuv420(const TRgbToYuvLut& lut, const TRgbToYuvLines& lines, int32_t bytesPerPixel, int32_t firstByte) {
  // A vector step that reports 0 pairs leaves the whole line pair to PlainRgbToYuv420.
  RgbToYuv420Stripe(lut, lines, bytesPerPixel, firstByte,
                    [](const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*) { return 0; });
}

}  // namespace

const TConvertKernels convert_kernels::kPlain = {
    PlainYuv420ToRgb32, RgbToYuv420, AverageLinesImpl, AveragePairsImpl, AverageBlocksImpl, Packed422ToYuv420Impl,
};
