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
  float acc[4] = {};
  for (int i = 0; i < reach; ++i)
    for (int g = 0; g < 4; ++g) acc[g] += src[g * step + i] * taps[i];
  std::copy(acc, acc + 4, sums);
}

void Dot4x2(const float* src, int64_t step, const float* ta, const float* tb, int reach, float* a, float* b) {
  Dot4(src, step, ta, reach, a);
  Dot4(src, step, tb, reach, b);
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
