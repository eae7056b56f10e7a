// Plain build of the audio loops: the reference every other variant is checked against.

#include <algorithm>
#include <array>
#include <utility>

#include "audio/dsp/DspKernels.h"

namespace {

struct V {
  using T = float;
  static constexpr int Width = 1;
  static T Load(const float* p) { return *p; }
  static void Store(float* p, T v) { *p = v; }
  static T Splat(float f) { return f; }
  static T Mul(T a, T b) { return a * b; }
  static T Add(T a, T b) { return a + b; }
  static float Sum(T v) { return v; }
};

float Dot(const float* src, const float* taps, int reach) {
  float sum = 0.0f;
  for (int i = 0; i < reach; ++i) sum += src[i] * taps[i];
  return sum;
}

// Four runs of samples step apart, each summed in Dot's order.
void Dot4(const float* src, int64_t step, const float* taps, int reach, float* sums) {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  for (int i = 0; i < reach; ++i) {
    a += src[i] * taps[i];
    b += src[step + i] * taps[i];
    c += src[2 * step + i] * taps[i];
    d += src[3 * step + i] * taps[i];
  }
  sums[0] = a, sums[1] = b, sums[2] = c, sums[3] = d;
}

// Four running sums, as the vector builds keep them, so all give the same bits.
double SumSquaresOf(const float* p, int count) {
  double acc[4] = {};
  for (int t = 0; t < count; t += 4)
    for (int k = 0; k < 4; ++k) acc[k] += static_cast<double>(p[t + k]) * p[t + k];
  return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

#include "audio/dsp/DspKernels.inc"

}  // namespace

const TDspKernels kDspKernelsPlain = {"plain", AKL_PLAIN, Resample, Mix, SumSquaresOf, Scale};
