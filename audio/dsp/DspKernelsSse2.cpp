// SSE2 build of the audio loops. The instruction set is switched on after the shared
// headers, so that no inline function they define is compiled for it.

#include <algorithm>
#include <array>
#include <utility>

#include "audio/dsp/DspKernels.h"

#pragma GCC target("sse2")
#include <emmintrin.h>

namespace {

struct V {
  using T = __m128;
  static constexpr int Width = 4;
  static T Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, T v) { _mm_storeu_ps(p, v); }
  static T Splat(float f) { return _mm_set1_ps(f); }
  static T Mul(T a, T b) { return _mm_mul_ps(a, b); }
  static T Add(T a, T b) { return _mm_add_ps(a, b); }
  static float Sum(T v) {
    v = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(v, _mm_shuffle_ps(v, v, 1)));
  }
};

// The lanes are added as (0 + 2) + (1 + 3), in Dot and Dot4 alike, so that an output has
// the same bits whichever of them computes it.
inline __attribute__((always_inline)) float Dot(const float* src, const float* taps, int reach) {
  __m128 acc = _mm_setzero_ps();
  for (int i = 0; i < reach; i += 4) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(src + i), _mm_loadu_ps(taps + i)));
  acc = _mm_add_ps(acc, _mm_movehl_ps(acc, acc));
  acc = _mm_add_ss(acc, _mm_shuffle_ps(acc, acc, 1));
  return _mm_cvtss_f32(acc);
}

// The same taps against four runs of samples step apart.
inline __attribute__((always_inline)) void Dot4(const float* src, int64_t step, const float* taps, int reach,
                                                float* sums) {
  __m128 a = _mm_setzero_ps(), b = a, c = a, d = a;
  for (int i = 0; i < reach; i += 4) {
    const __m128 t = _mm_loadu_ps(taps + i);
    a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(src + i), t));
    b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(src + step + i), t));
    c = _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(src + 2 * step + i), t));
    d = _mm_add_ps(d, _mm_mul_ps(_mm_loadu_ps(src + 3 * step + i), t));
  }
  _MM_TRANSPOSE4_PS(a, b, c, d);
  _mm_storeu_ps(sums, _mm_add_ps(_mm_add_ps(a, c), _mm_add_ps(b, d)));
}

double SumSquaresOf(const float* p, int count) {
  __m128d lo = _mm_setzero_pd(), hi = _mm_setzero_pd();
  for (int t = 0; t < count; t += 4) {
    const __m128 x = _mm_loadu_ps(p + t);
    const __m128d a = _mm_cvtps_pd(x), b = _mm_cvtps_pd(_mm_movehl_ps(x, x));
    lo = _mm_add_pd(lo, _mm_mul_pd(a, a));
    hi = _mm_add_pd(hi, _mm_mul_pd(b, b));
  }
  double l[2], h[2];
  _mm_storeu_pd(l, lo);
  _mm_storeu_pd(h, hi);
  return (l[0] + l[1]) + (h[0] + h[1]);
}

#include "audio/dsp/DspKernels.inc"

}  // namespace

const TDspKernels kDspKernelsSse2 = {"sse2", AKL_SSE2, Resample, Mix, SumSquaresOf, Scale};
