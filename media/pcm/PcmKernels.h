#pragma once
// The variants behind the converter tables, one file each.

#include "media/pcm/PcmConverters.h"

extern const TPcmConverters kPcmPlain;
extern const TPcmConverters kPcmSse2;
// The only converter that gains from SSE4.1; the rest of that level is SSE2's.
const int16_t* PcmSse41S16ToFloat(const int16_t* src, float* dst, size_t count);

// The per-value rules the vector variants use for their tails.
namespace pcm_plain {
int16_t FloatToS16(float x);
int16_t DownmixLeft(const int32_t* frame);
int16_t DownmixRight(const int32_t* frame);
}  // namespace pcm_plain
