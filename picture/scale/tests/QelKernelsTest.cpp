// Kernel values, width bounds, names and the parameter lines.
#include <gtest/gtest.h>

#include <clocale>

#include "picture/scale/QelKernels.h"

namespace {

// kernel is the index given to CreateKernel, x the distance from the kernel's centre.
struct TValueCase {
  int kernel;
  float x, expected;
};

TEST(QelKernels, ValuesAtTheDefiningPoints) {
  // Ends and zero crossings are where a wrong comparison or coefficient shows. The cubic at 1.5
  // follows from a(x³ - 5x² + 8x - 4): -0.5 * 0.125 = -0.0625.
  const TValueCase cases[] = {
      {0, -0.5f, 1},     {0, 0.5f, 1},    {0, 0.51f, 0},                           // box includes both ends
      {2, -1, 0},        {2, 1, 0},       {2, 0.25f, 0.75f},                       // linear
      {4, 0, 1},         {4, 0.5f, 0.5f},                                          // cosine
      {5, 0, 2.f / 3},   {5, 1, 1.f / 6}, {5, 2, 0},                               // B-spline
      {6, 0, 16.f / 18}, {6, 2, 0},                                                // Mitchell
      {7, 0, 1},         {7, 1, 0},       {7, 2, 0},         {7, 1.5f, -0.0625f},  // Keys a = -0.5
      {8, 0, 1},         {8, 1, 0},                                                // Hermite, bias = tension = 0
      {9, 0, 1},         {9, 1, 0},       {9, 3, 0},         {9, 3.5f, 0},         // Lanczos 3
      {12, 3, 0},        {13, 4, 0},      {11, 3, 0},        {10, 3.2f, 0},        // the sinc family ends at Width
      {14, 0, 1},
  };
  for (const auto& c : cases) {
    const auto k = CreateKernel(c.kernel);
    EXPECT_NEAR(k->Filter(c.x), c.expected, 1e-5) << k->ClassName() << " at " << c.x;
  }
}

// The cubic consists of two polynomials that meet at 1. Its slope there is a, so points 1e-4 to
// either side differ by about 2e-4 at a = -1, well inside the tolerance; a jump between the pieces
// would exceed it.
TEST(QelKernels, KeysCubicIsContinuousAtOne) {
  TQelCubicKernel k;
  for (float a : {-0.5f, -0.75f, -1.f}) {
    k.Coeff = a;
    EXPECT_NEAR(k.Filter(1 - 1e-4f), k.Filter(1 + 1e-4f), 1e-3);
  }
}

// Setters clamp instead of refusing: the Lanczos width stays within 0 to 4, the Sinh width within
// 0 to 16.
TEST(QelKernels, WidthsAreBounded) {
  TQelLanczosKernel lanczos;
  lanczos.SetWidth(5);
  EXPECT_EQ(lanczos.Width(), 4);
  lanczos.SetWidth(2);
  EXPECT_EQ(lanczos.Width(), 2);
  lanczos.SetWidth(-1);
  EXPECT_EQ(lanczos.Width(), 0);
  TQELSinshKernel sinh;
  sinh.SetWidth(5);
  EXPECT_EQ(sinh.Width(), 5);
  sinh.SetWidth(-2);  // a negative or huge width would make a bank of no or endless taps
  EXPECT_EQ(sinh.Width(), 0);
  sinh.SetWidth(1e9f);
  EXPECT_EQ(sinh.Width(), 16);
  TQelBoxKernel box;
  box.SetWidth_Clip(-3);
  EXPECT_EQ(box.Width_Clip(), 0);
  EXPECT_EQ(TQelFastBoxKernel().Width_Clip(), 1);
  EXPECT_EQ(TQelFastLinearKernel().Width_Clip(), 2);
}

TEST(QelKernels, NamesAndClasses) {
  EXPECT_EQ(TQelCubicKernel().Name(), "Bicubic Coeff = -0.5");
  EXPECT_EQ(TQelHermiteKernel().Name(), "Hermite, Biais 0.0, Tension 0.0");
  EXPECT_EQ(TQELSinshKernel().Name(), "Sinh");
  // The order is that of the CreateKernel indexes, which ScalerTable stores in enum_ for the own
  // scalers; moving a class would make a scaler pick another kernel.
  const char* classes[] = {"TQelBoxKernel",     "TQelFastBoxKernel", "TQelLinearKernel",   "TQelFastLinearKernel",
                           "TQelCosineKernel",  "TQelSplineKernel",  "TQelMitchellKernel", "TQelCubicKernel",
                           "TQelHermiteKernel", "TQelLanczosKernel", "TQelGaussianKernel", "TQelBlackmanKernel",
                           "TQelHannKernel",    "TQelHammingKernel", "TQELSinshKernel"};
  for (int i = 0; i < KERNEL_CLASS_COUNT; ++i) EXPECT_STREQ(CreateKernel(i)->ClassName(), classes[i]);
  EXPECT_EQ(CreateKernel(15), nullptr);
}

TEST(QelKernels, ParametersRoundTripWithAPointUnderAnyLocale) {
  // A comma locale must not change the text (the list would not read back elsewhere).
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because the next setlocale call may overwrite the returned string.
  const std::string saved = old ? old : "C";
  // If this locale is not installed, the call returns null and changes nothing, and the checks
  // then run under the current locale.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  TQelCubicKernel cubic;
  EXPECT_EQ(cubic.Parameters(), QStringList{"TQelCubicKernel.Coeff=-0.5"});
  TQelGaussianKernel gauss;
  EXPECT_EQ(gauss.Parameters(), (QStringList{"TQelGaussianKernel.Width=3", "TQelGaussianKernel.Sigma=1.33"}));
  // The foreign line x=1 is skipped, and Width=9 passes through the width bound, so it reads back
  // as 4.
  const QStringList in{"x=1", "TQelGaussianKernel.Sigma=0.75", "TQelGaussianKernel.Width=9"};
  gauss.SetParameters(&in);
  EXPECT_FLOAT_EQ(gauss.Sigma, 0.75f);
  EXPECT_FLOAT_EQ(gauss.Width(), 4);
  // The locale belongs to the whole process, so later tests would otherwise inherit it.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(QelKernels, MissingOrUnparsableLinesLeaveTheValue) {
  TQelHermiteKernel k;
  k.Bias = 0.25f;
  // One line that is no number, one that is empty and one for another class: none may touch the
  // kernel, and neither may a null list.
  const QStringList in{"TQelHermiteKernel.Bias=abc", "TQelHermiteKernel.Tension=", "TQelCubicKernel.Coeff=3"};
  k.SetParameters(&in);
  k.SetParameters(nullptr);
  EXPECT_FLOAT_EQ(k.Bias, 0.25f);
  EXPECT_FLOAT_EQ(k.Tension, 0);
  // Shows that the Tension key itself is recognised, so the unchanged value above came from the
  // empty text.
  const QStringList good{"TQelHermiteKernel.Tension=0.5"};
  k.SetParameters(&good);
  EXPECT_FLOAT_EQ(k.Tension, 0.5f);
  EXPECT_TRUE(TQelBoxKernel().Parameters().isEmpty());
}

}  // namespace
