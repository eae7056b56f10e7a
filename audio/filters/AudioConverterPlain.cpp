// The plain converter kernels: the reference every variant matches.

#include <cmath>
#include <cstring>

#include "audio/filters/AudioConverterKernels.h"
#include "audio/filters/AudioConverterScalar.h"

namespace {

template <class Read>
void ToFloat(const uint8_t* src, int32_t stride, float* dst, int32_t n, Read read) {
  for (int32_t i = 0; i < n; ++i) dst[i] = read(src + std::ptrdiff_t(i) * stride);
}

template <class Write>
void FromFloat(const float* src, uint8_t* dst, int32_t stride, int32_t n, Write write) {
  for (int32_t i = 0; i < n; ++i) write(src[i], dst + std::ptrdiff_t(i) * stride);
}

using namespace audio_scalar;

void S8ToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadS8); }
void U8ToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadU8); }
void S16LeToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadS16Le); }
void S24LeToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadS24Le); }
void S32LeToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadS32Le); }
void S16BeToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadS16Be); }
void S24BeToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadS24Be); }
void S32BeToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadS32Be); }
void F32ToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadF32); }
void F64ToFloat(const uint8_t* s, int32_t st, float* d, int32_t n) { ToFloat(s, st, d, n, ReadF64); }

void FloatToS8(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteS8); }
void FloatToU8(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteU8); }
void FloatToS16Le(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteS16Le); }
void FloatToS24Le(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteS24Le); }
void FloatToS32Le(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteS32Le); }
void FloatToS16Be(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteS16Be); }
void FloatToS24Be(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteS24Be); }
void FloatToS32Be(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteS32Be); }
void FloatToF32(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteF32); }
void FloatToF64(const float* s, uint8_t* d, int32_t st, int32_t n) { FromFloat(s, d, st, n, WriteF64); }

}  // namespace

const TAudioConverterKernels kAudioConverterPlain = {
    "plain",
    AKL_PLAIN,
    {S8ToFloat, U8ToFloat, S16LeToFloat, S24LeToFloat, S32LeToFloat, S16BeToFloat, S24BeToFloat, S32BeToFloat,
     F32ToFloat, F64ToFloat},
    {FloatToS8, FloatToU8, FloatToS16Le, FloatToS24Le, FloatToS32Le, FloatToS16Be, FloatToS24Be, FloatToS32Be,
     FloatToF32, FloatToF64},
};
