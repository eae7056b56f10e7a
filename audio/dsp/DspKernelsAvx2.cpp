// AVX2 build of the audio loops, only called on processors that report AVX2. The
// instruction set is switched on after the shared headers, so that no inline function
// they define is compiled for AVX2 and then picked by the linker for everyone. Fused
// multiply-add stays off: the mixer and the level sums must match the plain bits.

#include <algorithm>
#include <array>
#include <utility>

#include "audio/dsp/DspKernels.h"

#include <immintrin.h>
// clang takes the instruction set from an attribute on each function that follows, not
// from GCC's pragma; without it the 256-bit asm operands below are refused.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

struct V {
  using T = __m256;
  static constexpr int Width = 8;
  static T Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, T v) { _mm256_storeu_ps(p, v); }
  static T Splat(float f) { return _mm256_set1_ps(f); }
  static T Mul(T a, T b) { return _mm256_mul_ps(a, b); }
  static T Add(T a, T b) { return _mm256_add_ps(a, b); }
  static float Sum(T v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, 1)));
  }
};

// The lanes are added as ((0 + 1) + (2 + 3)) + ((4 + 5) + (6 + 7)), in Dot and Dot4 alike,
// so that an output has the same bits whichever of them computes it.
inline __attribute__((always_inline)) float Dot(const float* src, const float* taps, int reach) {
  __m256 acc = _mm256_setzero_ps();
  for (int i = 0; i < reach; i += 8)
    acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(src + i), _mm256_loadu_ps(taps + i)));
  acc = _mm256_hadd_ps(acc, acc);
  acc = _mm256_hadd_ps(acc, acc);
  return _mm_cvtss_f32(_mm_add_ss(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1)));
}

// The same taps against four runs of samples step apart.
inline __attribute__((always_inline)) void Dot4(const float* src, int64_t step, const float* taps, int reach,
                                                float* sums) {
  __m256 a = _mm256_setzero_ps(), b = a, c = a, d = a;
  for (int i = 0; i < reach; i += 8) {
    const __m256 t = _mm256_loadu_ps(taps + i);
    a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_loadu_ps(src + i), t));
    b = _mm256_add_ps(b, _mm256_mul_ps(_mm256_loadu_ps(src + step + i), t));
    c = _mm256_add_ps(c, _mm256_mul_ps(_mm256_loadu_ps(src + 2 * step + i), t));
    d = _mm256_add_ps(d, _mm256_mul_ps(_mm256_loadu_ps(src + 3 * step + i), t));
  }
  const __m256 h = _mm256_hadd_ps(_mm256_hadd_ps(a, b), _mm256_hadd_ps(c, d));
  _mm_storeu_ps(sums, _mm_add_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1)));
}

// Dot4 with two sets of taps against the same samples.
inline __attribute__((always_inline)) void Dot4x2(const float* src, int64_t step, const float* ta, const float* tb,
                                                  int reach, float* a, float* b) {
  const float* s1 = src + step;
  const float* s2 = s1 + step;
  const float* s3 = s2 + step;
  __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  for (int i = 0; i < reach; i += 8) {
    const __m256 t = _mm256_load_ps(ta + i), u = _mm256_load_ps(tb + i);
    __m256 x0 = _mm256_loadu_ps(src + i), x1 = _mm256_loadu_ps(s1 + i), x2 = _mm256_loadu_ps(s2 + i),
           x3 = _mm256_loadu_ps(s3 + i);
    // Each sample vector is loaded once for both sets of taps, not folded into both products.
    asm("" : "+x"(x0), "+x"(x1), "+x"(x2), "+x"(x3));
    a0 = _mm256_add_ps(a0, _mm256_mul_ps(x0, t));
    b0 = _mm256_add_ps(b0, _mm256_mul_ps(x0, u));
    a1 = _mm256_add_ps(a1, _mm256_mul_ps(x1, t));
    b1 = _mm256_add_ps(b1, _mm256_mul_ps(x1, u));
    a2 = _mm256_add_ps(a2, _mm256_mul_ps(x2, t));
    b2 = _mm256_add_ps(b2, _mm256_mul_ps(x2, u));
    a3 = _mm256_add_ps(a3, _mm256_mul_ps(x3, t));
    b3 = _mm256_add_ps(b3, _mm256_mul_ps(x3, u));
  }
  const __m256 ha = _mm256_hadd_ps(_mm256_hadd_ps(a0, a1), _mm256_hadd_ps(a2, a3));
  const __m256 hb = _mm256_hadd_ps(_mm256_hadd_ps(b0, b1), _mm256_hadd_ps(b2, b3));
  _mm_storeu_ps(a, _mm_add_ps(_mm256_castps256_ps128(ha), _mm256_extractf128_ps(ha, 1)));
  _mm_storeu_ps(b, _mm_add_ps(_mm256_castps256_ps128(hb), _mm256_extractf128_ps(hb, 1)));
}

double SumSquaresOf(const float* p, int count) {
  __m256d acc = _mm256_setzero_pd();
  for (int t = 0; t < count; t += 4) {
    const __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(p + t));
    acc = _mm256_add_pd(acc, _mm256_mul_pd(x, x));
  }
  double a[4];
  _mm256_storeu_pd(a, acc);
  return (a[0] + a[1]) + (a[2] + a[3]);
}

#include "audio/dsp/DspKernels.inc"

}  // namespace

#ifdef __clang__
#pragma clang attribute pop
#endif

const TDspKernels kDspKernelsAvx2 = {"avx2", AKL_AVX2, Resample, Mix, SumSquaresOf, Scale};
