#include "picture/convert/ColorStandards.h"

namespace {

constexpr TYuvToRgbRow kYuvToRgbFull[YUVSTD_COUNT] = {
    {1.575f, 1.8558f, 0.18704f, 0.46783f}, {1.4f, 1.78f, 0.33186f, 0.71186f},      {1.402f, 1.772f, 0.34414f, 0.71414f},
    {1.402f, 1.772f, 0.34414f, 0.71414f},  {1.57601f, 1.826f, 0.22662f, 0.47663f},
};
constexpr TYuvToRgbRow kYuvToRgbLimited[YUVSTD_COUNT] = {
    {1.79297f, 2.11263f, 0.21292f, 0.53258f}, {1.59375f, 2.02634f, 0.37779f, 0.81038f},
    {1.59602f, 2.01723f, 0.39177f, 0.81297f}, {1.59602f, 2.01723f, 0.39177f, 0.81297f},
    {1.79411f, 2.0787f, 0.25798f, 0.54259f},
};

constexpr TRgbToYuvRow kRgbToYuvFull[YUVSTD_COUNT] = {
    {0.2126f, 0.7152f, 0.0722f, -0.115f, -0.386f, 0.5f, 0.5f, -0.454f, -0.046f},
    {0.3f, 0.59f, 0.11f, -0.169f, -0.331f, 0.5f, 0.5f, -0.421f, -0.079f},
    {0.299f, 0.587f, 0.114f, -0.169f, -0.331f, 0.5f, 0.5f, -0.419f, -0.0813f},
    {0.299f, 0.587f, 0.114f, -0.169f, -0.331f, 0.5f, 0.5f, -0.419f, -0.0813f},
    {0.212f, 0.701f, 0.087f, -0.116f, -0.384f, 0.5f, 0.5f, -0.445f, -0.055f},
};
// Y sums to 219/255 and the largest chroma term is 0.5 * 224/255. The ITU 624-4 and
// SMPTE 170M rows differ in Vb only.
constexpr TRgbToYuvRow kRgbToYuvLimited[YUVSTD_COUNT] = {
    {0.18258588f, 0.6142306f, 0.06200706f, -0.10056863f, -0.33756077f, 0.4372549f, 0.4372549f, -0.39702746f,
     -0.04022745f},
    {0.25764707f, 0.5067059f, 0.09447059f, -0.14779216f, -0.28946275f, 0.4372549f, 0.4372549f, -0.36816862f,
     -0.069086276f},
    {0.25678822f, 0.5041294f, 0.09790588f, -0.14779216f, -0.28946275f, 0.4372549f, 0.4372549f, -0.3664196f,
     -0.07109765f},
    {0.25678822f, 0.5041294f, 0.09790588f, -0.14779216f, -0.28946275f, 0.4372549f, 0.4372549f, -0.3664196f,
     -0.07083529f},
    {0.18207058f, 0.6020353f, 0.07471765f, -0.101443134f, -0.33581176f, 0.4372549f, 0.4372549f, -0.38915685f,
     -0.04809804f},
};

int Index(TYUVStandard standard) { return standard < YUVSTD_COUNT ? standard : YUVSTD_SMPTE_170M; }

}  // namespace

const TYuvToRgbRow& YuvToRgbCoefficients(TYUVStandard standard, bool fullRange) {
  return fullRange ? kYuvToRgbFull[Index(standard)] : kYuvToRgbLimited[Index(standard)];
}

const TRgbToYuvRow& RgbToYuvCoefficients(TYUVStandard standard, bool fullRange) {
  return fullRange ? kRgbToYuvFull[Index(standard)] : kRgbToYuvLimited[Index(standard)];
}

const std::array<uint8_t, 64> DitherMatrix32 = {
    17, 9,  23, 15, 16, 8,  22, 14, 5,  29, 3,  27, 4,  28, 2,  26, 21, 13, 19, 11, 20, 12,
    18, 10, 0,  24, 6,  30, 1,  25, 7,  31, 16, 8,  22, 14, 17, 9,  23, 15, 4,  28, 2,  26,
    5,  29, 3,  27, 20, 12, 18, 10, 21, 13, 19, 11, 1,  25, 7,  31, 0,  24, 6,  30,
};
const std::array<uint8_t, 64> DitherMatrix73 = {
    0,  55, 14, 68, 3,  58, 17, 72, 37, 18, 50, 32, 40, 22, 54, 35, 9,  64, 5,  59, 13, 67,
    8,  63, 46, 27, 41, 23, 49, 31, 44, 26, 2,  57, 16, 71, 1,  56, 15, 70, 39, 21, 52, 34,
    38, 19, 51, 33, 11, 66, 7,  62, 10, 65, 6,  60, 48, 30, 43, 25, 47, 29, 42, 24,
};
