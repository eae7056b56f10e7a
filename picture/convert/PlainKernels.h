#pragma once
// The plain kernels, which the vector variants also use for the columns after their last
// full vector and when fixed point does not reproduce the tables.

#include <cstddef>

#include "picture/convert/ConvertKernels.h"

void PlainYuv420ToRgb32(const TYuvToRgb32Lut& lut, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                        const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t pairs);
void PlainRgbToYuv420(const TRgbToYuvLut& lut, const uint8_t* s0, const uint8_t* s1, int32_t bytesPerPixel,
                      int32_t firstByte, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, int32_t pairs);

// Line pair n of a stripe through one kernel of the signature above, from column pair
// `from` on; vectors gives the pairs it did of the pair at s0, y0, u, v.
template <class TVectors>
void RgbToYuv420Stripe(const TRgbToYuvLut& lut, const TRgbToYuvLines& lines, int32_t bytesPerPixel, int32_t firstByte,
                       const TVectors& vectors) {
  for (ptrdiff_t n = 0; n < lines.linePairs; ++n) {
    const uint8_t* s0 = lines.src + 2 * n * lines.srcStride;
    uint8_t* y0 = lines.y + 2 * n * lines.yStride;
    uint8_t* u = lines.u + n * lines.uStride;
    uint8_t* v = lines.v + n * lines.vStride;
    const ptrdiff_t i = vectors(s0, s0 + lines.srcStride, y0, y0 + lines.yStride, u, v);
    PlainRgbToYuv420(lut, s0 + 2 * i * bytesPerPixel, s0 + lines.srcStride + 2 * i * bytesPerPixel, bytesPerPixel,
                     firstByte, y0 + 2 * i, y0 + lines.yStride + 2 * i, u + i, v + i, lines.pairs - i);
  }
}
