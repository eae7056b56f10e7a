#pragma once
// Building the RGB-to-YUV contribution tables: for a colour component and a byte value,
// its share of Y, U and V as floor(value * coefficient + 0.5).

#include "picture/convert/ColorStandards.h"
#include "picture/convert/ConvertKernels.h"

// Tables for byte positions 0, 1, 2 holding components order[0..2] (0 red, 1 green,
// 2 blue), the luma offset (16, or 0 for full range) in position 0's Y; with the
// fixed-point constants fitted where they reproduce every entry.
void BuildRgbToYuvLut(TYUVStandard standard, bool fullRange, const int order[3], TRgbToYuvLut& lut);

// floor(value * coefficient + 0.5) of one colour given as red, green, blue bytes.
int32_t RgbContribution(int red, int green, int blue, float kr, float kg, float kb);
