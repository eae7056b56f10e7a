#pragma once
// The plain kernels, which the vector variants also use for the columns after their last
// full vector and when fixed point does not reproduce the tables.

#include "picture/convert/ConvertKernels.h"

void PlainYuv420ToRgb32(const TYuvToRgb32Lut& lut, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                        const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t pairs);
void PlainRgbToYuv420(const TRgbToYuvLut& lut, const uint8_t* s0, const uint8_t* s1, int32_t bytesPerPixel,
                      int32_t firstByte, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, int32_t pairs);
