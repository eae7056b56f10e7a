// Built with -msse4.1; called only where the processor record reports SSE4.1.
#include <smmintrin.h>

#include "media/pcm/PcmKernels.h"

const int16_t* PcmSse41S16ToFloat(const int16_t* src, float* dst, size_t count) {
  const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
    _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(v), scale));
  }
  for (; i < count; ++i) dst[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
  return src + count;
}
