/*
 * Converts samples one at a time with scalar arithmetic and gathers the five loops into the plain
 * table. The float and downmix rules sit apart in pcm_plain because the SSE2 loops call them for
 * what is left after their last full step, so a change here must be matched in the vector code. No
 * state is kept between calls.
 */
#include <algorithm>
#include <cmath>

#include "media/pcm/PcmKernels.h"

namespace pcm_plain {

// Held the way the vector max/min instructions hold it, NaN included.
int16_t FloatToS16(float x) {
  float v = x * 32768.0f;
  // NaN fails this comparison and so becomes -32768; std::max(v, -32768.0f) would return the NaN.
  v = v > -32768.0f ? v : -32768.0f;
  v = v < 32767.0f ? v : 32767.0f;
  // Under the default rounding mode ties go to the even neighbour: 0.5 gives 0 and 1.5 gives 2.
  return static_cast<int16_t>(std::nearbyint(v));
}

namespace {
int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
// Shifting before adding keeps the sums far inside 32 bits: the lowest side and centre give -32768
// - 16384 = -49152.
int32_t Front(int32_t side, int32_t centre) { return (side >> 16) + (centre >> 17); }
int32_t Surround(const int32_t* f) { return (f[4] >> 17) + (f[5] >> 17); }
}  // namespace

int16_t DownmixLeft(const int32_t* f) { return Saturate(Front(f[0], f[2]) - Surround(f)); }
int16_t DownmixRight(const int32_t* f) { return Saturate(Front(f[1], f[2]) + Surround(f)); }

}  // namespace pcm_plain

namespace {

const float* PlainFloatToS16(const float* src, int16_t* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = pcm_plain::FloatToS16(src[i]);
  return src + count;
}

const int32_t* PlainS32ToS16(const int32_t* src, int16_t* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = static_cast<int16_t>(src[i] >> 16);
  return src + count;
}

const int32_t* PlainDownmix(const int32_t* src, int16_t* dst, size_t frames) {
  for (size_t i = 0; i < frames; ++i, src += 6) {
    dst[2 * i] = pcm_plain::DownmixLeft(src);
    dst[2 * i + 1] = pcm_plain::DownmixRight(src);
  }
  return src;
}

const int32_t* PlainS32ToFloat(const int32_t* src, float* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = static_cast<float>(src[i]) * (1.0f / 2147483648.0f);
  return src + count;
}

const int16_t* PlainS16ToFloat(const int16_t* src, float* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
  return src + count;
}

}  // namespace

const TPcmConverters kPcmPlain = {PlainFloatToS16, PlainS32ToS16, PlainDownmix, PlainS32ToFloat, PlainS16ToFloat};
