/*
 * Declares the weight functions the resampler can use: each concrete class gives its reach in
 * Width and its weight at distance x in Filter. The scaler's InitQel takes one from CreateKernel
 * by index, passes it the parameter texts when there are some, and only then hands it to the
 * resampler context. Kernels with an adjustable shape hold it in fields of their own and override
 * Properties. The windowed kernels share one Filter and width, and differ in Window.
 */
#pragma once
// The fifteen kernels, in the order of KernelClasses (own-provider scaler rows index it).

#include "picture/scale/QelKernelBase.h"

#include <memory>

class TQelBoxKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQelBoxKernel"; }
  QString Name() const override { return QStringLiteral("Box"); }
  float Width() const override { return 1; }
  // Both ends are inside, so a point exactly halfway between two samples, at distances -0.5 and
  // 0.5, gets weight 1 from each.
  float Filter(float x) const override { return x >= -0.5f && x <= 0.5f ? 1.f : 0.f; }
};

// Keeps the parent's Filter and Width. Apart from the names, only the FWidth_Clip set in the
// constructor tells the two apart.
class TQelFastBoxKernel : public TQelBoxKernel {
 public:
  TQelFastBoxKernel() { FWidth_Clip = 1; }
  const char* ClassName() const override { return "TQelFastBoxKernel"; }
  QString Name() const override { return QStringLiteral("Point"); }
};

class TQelLinearKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQelLinearKernel"; }
  QString Name() const override { return QStringLiteral("Bilinear"); }
  float Width() const override { return 1; }
  float Filter(float x) const override;
};

// Weighs exactly as TQelLinearKernel does, with the same Width of 1; the difference lies in
// FWidth_Clip and the names.
class TQelFastLinearKernel : public TQelLinearKernel {
 public:
  TQelFastLinearKernel() { FWidth_Clip = 2; }
  const char* ClassName() const override { return "TQelFastLinearKernel"; }
  QString Name() const override { return QStringLiteral("Fast bilinear"); }
};

class TQelCosineKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQelCosineKernel"; }
  QString Name() const override { return QStringLiteral("Cosine"); }
  float Width() const override { return 1; }
  float Filter(float x) const override;
};

class TQelSplineKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQelSplineKernel"; }
  QString Name() const override { return QStringLiteral("B Spline"); }
  float Width() const override { return 2; }
  // True for the kernels whose Width is 2 or adjustable; those with a fixed Width of 1 keep the
  // base's answer.
  bool Range_Check() const override { return true; }
  float Filter(float x) const override;
};

class TQelMitchellKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQelMitchellKernel"; }
  QString Name() const override { return QStringLiteral("Mitchell"); }
  float Width() const override { return 2; }
  bool Range_Check() const override { return true; }
  float Filter(float x) const override;
};

class TQelCubicKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQelCubicKernel"; }
  QString Name() const override;
  float Width() const override { return 2; }
  bool Range_Check() const override { return true; }
  float Filter(float x) const override;
  // Starting value, used when no parameter changes it. Being public it can also be written
  // directly, which belongs before the kernel is handed to a resampler context.
  float Coeff = -0.5f;

 protected:
  std::span<const TProperty> Properties() const override;
};

class TQelHermiteKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQelHermiteKernel"; }
  QString Name() const override;
  float Width() const override { return 2; }
  bool Range_Check() const override { return true; }
  float Filter(float x) const override;
  float Bias = 0, Tension = 0;

 protected:
  std::span<const TProperty> Properties() const override;
};

// Abstract: a derived class supplies Window, while Filter, the width and its limit stay here and
// are common to the whole family.
class TQelWindowedSincKernel : public TQelKernelBase {
 public:
  float Width() const override { return FWidth; }
  // Kept within 0..4: the bank builder reserves taps from it.
  void SetWidth(float value);
  bool Range_Check() const override { return true; }
  float Filter(float x) const override;
  virtual float Window(float x) const = 0;

 protected:
  std::span<const TProperty> Properties() const override;
  // Change it through SetWidth, which holds the 0..4 limit; a derived class writing it directly
  // would bypass the bound that the tap reservation relies on.
  float FWidth = 3;
};

class TQelLanczosKernel : public TQelWindowedSincKernel {
 public:
  const char* ClassName() const override { return "TQelLanczosKernel"; }
  QString Name() const override { return QStringLiteral("Lanczos"); }
  float Window(float x) const override;
};

class TQelGaussianKernel : public TQelWindowedSincKernel {
 public:
  const char* ClassName() const override { return "TQelGaussianKernel"; }
  QString Name() const override { return QStringLiteral("Gaussian"); }
  float Window(float x) const override;
  float Sigma = 1.33f;

 protected:
  // Overrides the parent's table instead of adding to it, so the span returned here has to list
  // the inherited properties that should stay settable too.
  std::span<const TProperty> Properties() const override;
};

class TQelBlackmanKernel : public TQelWindowedSincKernel {
 public:
  const char* ClassName() const override { return "TQelBlackmanKernel"; }
  QString Name() const override { return QStringLiteral("Blackman"); }
  float Window(float x) const override;
};

class TQelHannKernel : public TQelWindowedSincKernel {
 public:
  const char* ClassName() const override { return "TQelHannKernel"; }
  QString Name() const override { return QStringLiteral("Hann"); }
  float Window(float x) const override;
};

class TQelHammingKernel : public TQelWindowedSincKernel {
 public:
  const char* ClassName() const override { return "TQelHammingKernel"; }
  QString Name() const override { return QStringLiteral("Hamming"); }
  float Window(float x) const override;
};

// No cut-off of its own: the bank builder's window bounds it.
class TQELSinshKernel : public TQelKernelBase {
 public:
  const char* ClassName() const override { return "TQELSinshKernel"; }
  QString Name() const override { return QStringLiteral("Sinh"); }
  float Width() const override { return FWidth; }
  // Kept within 0..16, so a bank's reservation stays bounded.
  void SetWidth(float value);
  bool Range_Check() const override { return true; }
  float Filter(float x) const override;
  float Coeff = 0.5f;

 protected:
  std::span<const TProperty> Properties() const override;

 private:
  // Private, unlike the windowed kernels' width, so code outside the class has to go through
  // SetWidth and its limit.
  float FWidth = 3;
};

// Nine classes stand before the abstract TQelWindowedSincKernel, which is not counted; five derive
// from it and TQELSinshKernel is last, so Lanczos is index 9 and Sinh 14.
inline constexpr int KERNEL_CLASS_COUNT = 15;
// A new kernel of class index (0..14, the order above); nullptr outside it.
std::unique_ptr<TQelKernelBase> CreateKernel(int index);
// The Sinc of the windowed kernels: 1 at 0, else sin(pi x) / (pi x).
float Sinc(float x);
