// SSE2 kernels for the converter's hot pairs: float to 16-bit LE (every chain's last
// step), 16-bit LE and 32-bit LE to float. Blocks of 16 samples per channel; the rest
// with the plain arithmetic. Strided samples are gathered into a block first.

#if defined(__SSE2__)
#include <emmintrin.h>

#include "audio/filters/AudioConverterKernels.h"
#include "audio/filters/AudioConverterScalar.h"

namespace {

using namespace audio_scalar;
constexpr int32_t kBlock = 16;

void S16LeToFloatSse2(const uint8_t* src, int32_t stride, float* dst, int32_t n) {
  const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
  int32_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    alignas(16) int32_t block[kBlock];
    for (int k = 0; k < kBlock; ++k) {
      const uint8_t* p = src + std::ptrdiff_t(i + k) * stride;
      block[k] = int16_t(p[0] | p[1] << 8);
    }
    for (int k = 0; k < kBlock; k += 4) {
      const __m128 v = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(block + k)));
      _mm_storeu_ps(dst + i + k, _mm_mul_ps(v, scale));
    }
  }
  for (; i < n; ++i) dst[i] = ReadS16Le(src + std::ptrdiff_t(i) * stride);
}

void S32LeToFloatSse2(const uint8_t* src, int32_t stride, float* dst, int32_t n) {
  const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
  int32_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    alignas(16) int32_t block[kBlock];
    for (int k = 0; k < kBlock; ++k) block[k] = LoadS32Le(src + std::ptrdiff_t(i + k) * stride);
    for (int k = 0; k < kBlock; k += 4) {
      const __m128 v = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(block + k)));
      _mm_storeu_ps(dst + i + k, _mm_mul_ps(v, scale));
    }
  }
  for (; i < n; ++i) dst[i] = ReadS32Le(src + std::ptrdiff_t(i) * stride);
}

void FloatToS16LeSse2(const float* src, uint8_t* dst, int32_t stride, int32_t n) {
  const __m128 scale = _mm_set1_ps(32768.0f);
  const __m128 lo = _mm_set1_ps(-32768.0f);
  const __m128 hi = _mm_set1_ps(32767.0f);
  int32_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    alignas(16) int16_t block[kBlock];
    for (int k = 0; k < kBlock; k += 8) {
      // max then min with the sample first: NaN becomes the low limit, as in Clamp.
      __m128 a = _mm_mul_ps(_mm_loadu_ps(src + i + k), scale);
      __m128 b = _mm_mul_ps(_mm_loadu_ps(src + i + k + 4), scale);
      a = _mm_min_ps(_mm_max_ps(a, lo), hi);
      b = _mm_min_ps(_mm_max_ps(b, lo), hi);
      const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
      _mm_store_si128(reinterpret_cast<__m128i*>(block + k), packed);
    }
    for (int k = 0; k < kBlock; ++k) {
      uint8_t* p = dst + std::ptrdiff_t(i + k) * stride;
      p[0] = uint8_t(block[k]);
      p[1] = uint8_t(uint16_t(block[k]) >> 8);
    }
  }
  for (; i < n; ++i) WriteS16Le(src[i], dst + std::ptrdiff_t(i) * stride);
}

TAudioConverterKernels MakeSse2() {
  TAudioConverterKernels k = kAudioConverterPlain;
  k.name = "sse2";
  k.level = AKL_SSE2;
  k.to_float[AD_PCM16LE - AD_PCM8S] = S16LeToFloatSse2;
  k.to_float[AD_PCM32LE - AD_PCM8S] = S32LeToFloatSse2;
  k.from_float[AD_PCM16LE - AD_PCM8S] = FloatToS16LeSse2;
  return k;
}

}  // namespace

const TAudioConverterKernels kAudioConverterSse2 = MakeSse2();

#endif
