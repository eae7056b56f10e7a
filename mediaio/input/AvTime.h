#pragma once
// Times of the input files: microseconds (FFmpeg's AV_TIME_BASE), with AV_NOPTS_VALUE
// as "no time". Rescaling rounds to the nearest value, halves away from zero, as
// av_rescale_q does, in 128-bit arithmetic so no product overflows.

#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
}

// value * from / to; AV_NOPTS_VALUE stays AV_NOPTS_VALUE, and a zero term on either
// side gives AV_NOPTS_VALUE too (the time cannot be placed). Results beyond 64 bits
// saturate.
int64_t RescaleTime(int64_t value, AVRational from, AVRational to);
// From a stream's time base to microseconds, and back.
int64_t ToMicroseconds(int64_t value, AVRational time_base);
int64_t FromMicroseconds(int64_t microseconds, AVRational time_base);
