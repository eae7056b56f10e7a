/*
 * Computes filter weights as a function of the distance from the output's centre, in source
 * samples, and publishes the kernels' tunable values. CreateKernel picks a kernel by index, and
 * its Properties entries then read or change it through the base class. The windowed sinc kernels
 * share one Filter, which multiplies Sinc by the subclass's Window. Weights are not normalised
 * here; the filter bank builder scales them to add up to one.
 */
#include "picture/scale/QelKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

template <class K, float K::*field>
constexpr TQelKernelBase::TProperty FloatProperty(const char* name) {
  // The casts are unchecked, so an entry may only be used on a kernel of class K. That holds as
  // long as entries come from the kernel's own Properties.
  return {name, [](const TQelKernelBase& k) { return static_cast<const K&>(k).*field; },
          [](TQelKernelBase& k, float v) { static_cast<K&>(k).*field = v; }};
}
}  // namespace

float Sinc(float x) {
  // The limit at zero, where the division would give NaN.
  if (x == 0) return 1;
  const float px = kPi * x;
  return std::sin(px) / px;
}

float TQelLinearKernel::Filter(float x) const {
  const float t = std::fabs(x);
  return t < 1 ? 1 - t : 0;
}

float TQelCosineKernel::Filter(float x) const { return std::fabs(x) < 1 ? (std::cos(kPi * x) + 1) / 2 : 0; }

float TQelSplineKernel::Filter(float x) const {
  const float t = std::fabs(x);
  // Both pieces give 1/6 at t = 1. At 0 the value is 2/3, so a sample is always mixed with its
  // neighbours: 1/6 + 2/3 + 1/6 = 1.
  if (t < 1) return t * t * t / 2 - t * t + 2.f / 3;
  if (t < 2) return (2 - t) * (2 - t) * (2 - t) / 6;
  return 0;
}

float TQelMitchellKernel::Filter(float x) const {
  const float t = std::fabs(x), t2 = t * t, t3 = t2 * t;
  // The value is 8/9 at 0 and 1/18 at 1 from either piece, which again adds up to one over three
  // samples.
  if (t < 1) return (7 * t3 - 12 * t2 + 16.f / 3) / 6;
  if (t < 2) return (-(7.f / 3) * t3 + 12 * t2 - 20 * t + 32.f / 3) / 6;
  return 0;
}

QString TQelCubicKernel::Name() const { return "Bicubic Coeff = " + QString::number(Coeff, 'f', 1); }

float TQelCubicKernel::Filter(float x) const {
  const float t = std::fabs(x), t2 = t * t, t3 = t2 * t, a = Coeff;
  // For any Coeff the curve is 1 at 0 and 0 at 1 and 2, so source samples are reproduced exactly;
  // Coeff only shapes what lies between, such as 0.125 * Coeff at 1.5.
  if (t < 1) return (a + 2) * t3 - (a + 3) * t2 + 1;
  if (t < 2) return a * (t3 - 5 * t2 + 8 * t - 4);
  return 0;
}

std::span<const TQelKernelBase::TProperty> TQelCubicKernel::Properties() const {
  // Static because the returned span only points at the array.
  static const TProperty props[] = {FloatProperty<TQelCubicKernel, &TQelCubicKernel::Coeff>("Coeff")};
  return props;
}

QString TQelHermiteKernel::Name() const {
  return "Hermite, Biais " + QString::number(Bias, 'f', 1) + ", Tension " + QString::number(Tension, 'f', 1);
}

float TQelHermiteKernel::Filter(float x) const {
  const float T = (1 - Tension) / 2, b1 = (1 + Bias) * T, b0 = (1 - Bias) * T;
  // A nonzero Bias makes the curve asymmetric, so the sign of x is kept: x = -0.25 gives fi = -1
  // and f = 0.75.
  const float fi = std::floor(x), f = x - fi;
  const float f2 = f * f, f3 = f2 * f;
  const float m0 = f3 - 2 * f2 + f, m1 = f3 - f2, a1 = -2 * f3 + 3 * f2, a0 = 1 - a1;
  switch (static_cast<int>(fi)) {
    case -2: return m1 * b0;
    case -1: return m0 * b0 + a1 + (b1 - b0) * m1;
    case 0: return (b1 - b0) * m0 + a0 - m1 * b1;
    case 1: return -m0 * b1;
    default: return 0;
  }
}

std::span<const TQelKernelBase::TProperty> TQelHermiteKernel::Properties() const {
  static const TProperty props[] = {FloatProperty<TQelHermiteKernel, &TQelHermiteKernel::Bias>("Bias"),
                                    FloatProperty<TQelHermiteKernel, &TQelHermiteKernel::Tension>("Tension")};
  return props;
}

void TQelWindowedSincKernel::SetWidth(float value) {
  // clamp would let NaN through, so NaN keeps the old width.
  FWidth = std::isnan(value) ? FWidth : std::clamp(value, 0.f, 4.f);
}

float TQelWindowedSincKernel::Filter(float x) const {
  const float t = std::fabs(x);
  // With a width of 0 this returns before Window is called, so the windows never divide by zero.
  return t >= FWidth ? 0 : Sinc(t) * Window(t);
}

std::span<const TQelKernelBase::TProperty> TQelWindowedSincKernel::Properties() const {
  static const TProperty props[] = {
      {"Width", [](const TQelKernelBase& k) { return k.Width(); },
       [](TQelKernelBase& k, float v) { static_cast<TQelWindowedSincKernel&>(k).SetWidth(v); }}};
  return props;
}

float TQelLanczosKernel::Window(float x) const { return Sinc(x / FWidth); }
// Falls to one half where x * x equals Sigma.
float TQelGaussianKernel::Window(float x) const { return std::exp2(-x * x / Sigma); }
float TQelBlackmanKernel::Window(float x) const {
  return 0.42f + 0.5f * std::cos(kPi * x / FWidth) + 0.08f * std::cos(2 * kPi * x / FWidth);
}
float TQelHannKernel::Window(float x) const { return 0.5f + 0.5f * std::cos(kPi * x / FWidth); }
float TQelHammingKernel::Window(float x) const { return 0.54f + 0.46f * std::cos(kPi * x / FWidth); }

std::span<const TQelKernelBase::TProperty> TQelGaussianKernel::Properties() const {
  // The qualified call bypasses the virtual one, which would end up in this function again.
  static const TProperty props[] = {TQelWindowedSincKernel::Properties()[0],
                                    FloatProperty<TQelGaussianKernel, &TQelGaussianKernel::Sigma>("Sigma")};
  return props;
}

void TQELSinshKernel::SetWidth(float value) { FWidth = std::isnan(value) ? FWidth : std::clamp(value, 0.f, 16.f); }

float TQELSinshKernel::Filter(float x) const {
  if (x == 0) return 1;
  const float cx = Coeff * kPi * x;
  const float s = std::sinh(cx);
  // sinh overflows to infinity for large arguments, where the weight is practically zero; a Coeff
  // of 0 makes s zero and is caught as well.
  return s == 0 || !std::isfinite(s) ? 0 : Coeff * std::sin(kPi * x) / s;
}

std::span<const TQelKernelBase::TProperty> TQELSinshKernel::Properties() const {
  static const TProperty props[] = {FloatProperty<TQELSinshKernel, &TQELSinshKernel::Coeff>("Coeff"),
                                    {"Width", [](const TQelKernelBase& k) { return k.Width(); },
                                     [](TQelKernelBase& k, float v) { static_cast<TQELSinshKernel&>(k).SetWidth(v); }}};
  return props;
}

// An unknown index gives null, which the caller has to check.
std::unique_ptr<TQelKernelBase> CreateKernel(int index) {
  switch (index) {
    case 0: return std::make_unique<TQelBoxKernel>();
    case 1: return std::make_unique<TQelFastBoxKernel>();
    case 2: return std::make_unique<TQelLinearKernel>();
    case 3: return std::make_unique<TQelFastLinearKernel>();
    case 4: return std::make_unique<TQelCosineKernel>();
    case 5: return std::make_unique<TQelSplineKernel>();
    case 6: return std::make_unique<TQelMitchellKernel>();
    case 7: return std::make_unique<TQelCubicKernel>();
    case 8: return std::make_unique<TQelHermiteKernel>();
    case 9: return std::make_unique<TQelLanczosKernel>();
    case 10: return std::make_unique<TQelGaussianKernel>();
    case 11: return std::make_unique<TQelBlackmanKernel>();
    case 12: return std::make_unique<TQelHannKernel>();
    case 13: return std::make_unique<TQelHammingKernel>();
    case 14: return std::make_unique<TQELSinshKernel>();
    default: return nullptr;
  }
}
