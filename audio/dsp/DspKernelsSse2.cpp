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

// Dot4 with two sets of taps against the same samples.
inline __attribute__((always_inline)) void Dot4x2(const float* src, int64_t step, const float* ta, const float* tb,
                                                  int reach, float* a, float* b) {
  const float* s1 = src + step;
  const float* s2 = s1 + step;
  const float* s3 = s2 + step;
  __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  for (int i = 0; i < reach; i += 4) {
    const __m128 t = _mm_load_ps(ta + i), u = _mm_load_ps(tb + i);
    __m128 x0 = _mm_loadu_ps(src + i), x1 = _mm_loadu_ps(s1 + i), x2 = _mm_loadu_ps(s2 + i), x3 = _mm_loadu_ps(s3 + i);
    // Each sample vector is loaded once for both sets of taps, not folded into both products.
    asm("" : "+x"(x0), "+x"(x1), "+x"(x2), "+x"(x3));
    a0 = _mm_add_ps(a0, _mm_mul_ps(x0, t));
    b0 = _mm_add_ps(b0, _mm_mul_ps(x0, u));
    a1 = _mm_add_ps(a1, _mm_mul_ps(x1, t));
    b1 = _mm_add_ps(b1, _mm_mul_ps(x1, u));
    a2 = _mm_add_ps(a2, _mm_mul_ps(x2, t));
    b2 = _mm_add_ps(b2, _mm_mul_ps(x2, u));
    a3 = _mm_add_ps(a3, _mm_mul_ps(x3, t));
    b3 = _mm_add_ps(b3, _mm_mul_ps(x3, u));
  }
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
  _mm_storeu_ps(a, _mm_add_ps(_mm_add_ps(a0, a2), _mm_add_ps(a1, a3)));
  _mm_storeu_ps(b, _mm_add_ps(_mm_add_ps(b0, b2), _mm_add_ps(b1, b3)));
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
