// The scaler front end: its decision table, fallbacks, kernel classes, the slice callback
// conversion, conversion-only slicing, rectangles, and the swscale provider.
#include <gtest/gtest.h>

#include <cmath>

#include "picture/convert/ColorConverters.h"
#include "picture/scale/tests/ScaleFixture.h"
#include "picture/scale/QelKernels.h"
#include "picture/scale/QelScaler.h"
#include "picture/scale/ScalerProviders.h"

namespace {

// The cast needs TQelFrame to begin with the same layout as the picture base that *p yields. Only
// the test that hands frames to scale() uses this; the others pass null and draw on the pictures
// given to the constructor.
const TQelFrame* Frame(const TTestPicture& p) { return reinterpret_cast<const TQelFrame*>(&*p); }

TEST(QelScaler, TableNamesAndFallbacks) {
  EXPECT_STREQ(ScalerTable[SCALER_QEL_SINSH].shortname, "SinSh (Qel)");
  EXPECT_STREQ(ScalerTable[SCALER_IPP_BSPLINE].shortname, "Cubic (IPP)");
  EXPECT_EQ(ScalerTable[SCALER_SWS_SPLINE].enum_, 1024);
  // A fallback must resolve in one step: each row's alternative is a row of the own provider, and
  // the own rows name themselves. An alternative that itself needed a library could leave a scaler
  // with nothing to run.
  for (int i = 0; i < SCALER_COUNT; ++i) {
    const auto& row = ScalerTable[i];
    EXPECT_EQ(ScalerTable[row.alternative].provider, SCALER_PROVIDER_QEL) << i;
    if (row.provider == SCALER_PROVIDER_QEL) {
      EXPECT_EQ(row.alternative, i);
    }
  }
  // Unloading comes first because the checks below need swscale absent. Asking for the available
  // providers further down loads it again, so these checks cannot move below that call.
  FreeScalerProviders();
  EXPECT_FALSE(IsScalerAvailable(SCALER_SWS_BICUBIC));
  EXPECT_TRUE(IsScalerAvailable(SCALER_QEL_BOX));
  // Constructing a scaler does not load a missing provider. It takes the row's alternative
  // instead, so the swscale bicubic becomes the own cubic with its kernel class.
  TQelScaler sws(64, 64, PFMT_YUV420P, 32, 32, PFMT_YUV420P, SCALER_SWS_BICUBIC, nullptr);
  EXPECT_EQ(sws.Scaler(), SCALER_QEL_CUBIC);
  EXPECT_NE(dynamic_cast<const TQelCubicKernel*>(sws.Kernel()), nullptr);
  TQelScaler ipp(64, 64, PFMT_YUV420P, 32, 32, PFMT_YUV420P, SCALER_IPP_SUPER, nullptr);
  EXPECT_EQ(ipp.Scaler(), SCALER_QEL_LANCZOS);
  const TScalerProviders loaded = GetAvailableScalerProviders();
  EXPECT_EQ(loaded & ProviderBit(SCALER_PROVIDER_IPP), 0);
  // The mask names loaded libraries only. The own kernels are built in, so their bit stays clear
  // although their scalers are available.
  EXPECT_EQ(loaded & ProviderBit(SCALER_PROVIDER_QEL), 0);
  EXPECT_NE(loaded & ProviderBit(SCALER_PROVIDER_SWS), 0);  // FFmpeg is installed here
  // Freeing returns the mask of what was loaded, and leaves the process without providers again.
  EXPECT_EQ(FreeScalerProviders(), loaded);
}

TEST(QelScaler, KernelClassesAndParameters) {
  TQelScaler m(64, 64, PFMT_YUV420P, 30, 30, PFMT_YUV420P, SCALER_QEL_MITCHELL, nullptr);
  EXPECT_NE(dynamic_cast<const TQelMitchellKernel*>(m.Kernel()), nullptr);
  TQelScaler s(64, 64, PFMT_YUV420P, 30, 30, PFMT_YUV420P, SCALER_QEL_SPLINE, nullptr);
  EXPECT_NE(dynamic_cast<const TQelSplineKernel*>(s.Kernel()), nullptr);
  // A parameter string has the form class, dot, field, equals sign, value.
  const QStringList params{"TQelCubicKernel.Coeff=-0.75"};
  TQelScaler c(64, 64, PFMT_YUV420P, 30, 30, PFMT_YUV420P, SCALER_QEL_CUBIC, &params);
  EXPECT_FLOAT_EQ(static_cast<const TQelCubicKernel*>(c.Kernel())->Coeff, -0.75f);
  TQelScaler c2(64, 64, PFMT_YUV420P, 30, 30, PFMT_YUV420P, SCALER_QEL_CUBIC, &params);
  TQelScaler c3(64, 64, PFMT_YUV420P, 30, 30, PFMT_YUV420P, SCALER_QEL_CUBIC, nullptr);
  TQelScaler c4(64, 64, PFMT_YUV420P, 31, 30, PFMT_YUV420P, SCALER_QEL_CUBIC, &params);
  EXPECT_TRUE(c.Equal(c2));
  EXPECT_TRUE(c.Equal(c3));  // only when both hold parameters are they compared
  EXPECT_FALSE(c.Equal(c4));
}

// Each case starts from 64x48 YUV420P. A new width alone forces a rescale and a new format alone a
// conversion; with neither it is a plain move.
TEST(QelScaler, InitDecisionTable) {
  struct TCase {
    EPixelFormat to;
    int width;
    bool move, convert, rescale;
  } cases[] = {{PFMT_YUV420P, 64, true, false, false},
               {PFMT_BGRA32, 64, false, true, false},
               {PFMT_YUV420P, 40, false, false, true},
               {PFMT_BGRA32, 40, false, true, true}};
  for (auto c : cases) {
    TQelScaler s(64, 48, PFMT_YUV420P, c.width, 48, c.to, SCALER_QEL_LINEAR, nullptr);
    EXPECT_TRUE(s.Initialized());
    EXPECT_EQ(s.SimpleMove(), c.move);
    EXPECT_EQ(s.NeedsConversion(), c.convert);
    EXPECT_EQ(s.NeedsRescale(), c.rescale);
    // A move runs through the resample context too, only without a kernel. A pure conversion has
    // no context, so callers must check for null before asking for slices.
    EXPECT_EQ(s.Context() != nullptr, c.move || c.rescale);
    EXPECT_EQ(s.Kernel() != nullptr, c.rescale);
  }
  // A pair no converter takes.
  TQelScaler none(64, 48, PFMT_YUV420P, 64, 48, PFMT_DXVA2_VLD, SCALER_QEL_LINEAR, nullptr);
  EXPECT_FALSE(none.Initialized());
}

// The scaler converts each slice as it is finished, while the reference converts once at the end.
// Equal bytes show that slice borders leave no seam in the converted picture.
TEST(QelScaler, RescaleWithConversionEqualsScaleThenConvert) {
  TTaskPool pool(4);
  TTestPicture src(PFMT_YUV420P, 160, 300);
  SmoothFill(src, 0);
  TTestPicture out(PFMT_BGRA32, 96, 270);
  TQelScaler s(*src, *out, SCALER_QEL_LANCZOS, nullptr);
  s.SetTaskPool(pool);
  ASSERT_TRUE(s.Initialized());
  s.scale(nullptr, nullptr);
  // Reference: the same scale in the source format, then one conversion of the whole picture.
  TTestPicture mid(PFMT_YUV420P, 96, 270), ref(PFMT_BGRA32, 96, 270);
  TQelLanczosKernel k;
  TResampler_Context ctx(PictureRect(*src), PictureRect(*mid), &k);
  ctx.Scale(*src, *mid);
  const auto conv = TColorConverters::Converter(PFMT_YUV420P, PFMT_BGRA32);
  conv->Convert(*mid, *ref, 0, 270);
  EXPECT_EQ(PictureBytes(out), PictureBytes(ref));
  // With at least 120 lines to a slice, 270 lines give two. With a single slice the comparison
  // above would prove nothing about borders.
  EXPECT_GT(s.Context()->Slices().size(), 1u);
}

TEST(QelScaler, SlicedConversionEqualsOneThread) {
  TTaskPool one(1), eight(8);
  TTestPicture src(PFMT_BGRA32, 200, 1080);
  src.Noise(4);
  std::vector<uint8_t> first;
  // The one-thread pool must come first, since its result fills the empty vector and is the
  // reference for the second round.
  for (TTaskPool* pool : {&one, &eight}) {
    TTestPicture dst(PFMT_YUV420P, 200, 1080);
    TQelScaler s(*src, *dst, SCALER_QEL_LINEAR, nullptr);
    s.SetTaskPool(*pool);
    s.scale(nullptr, nullptr);
    if (first.empty()) {
      first = PictureBytes(dst);
    } else {
      EXPECT_EQ(PictureBytes(dst), first);
    }
  }
}

TEST(QelScaler, ConversionIntoAShorterRectangleStaysInside) {
  // The destination is exactly 100 lines high, so a conversion that followed the 300 source lines
  // would run past its planes.
  TTestPicture src(PFMT_BGRA32, 64, 300), dst(PFMT_YUV420P, 48, 100, false, 0x33);
  src.Noise(1);
  TQelScaler s(*src, {0, 0, 48, 300}, *dst, {0, 0, 48, 100}, SCALER_QEL_LINEAR, nullptr);
  s.scale(nullptr, nullptr);  // the source rectangle is taller: only 100 lines are converted
  EXPECT_NE(dst.At(0, 0, 99), 0x33);
}

// In 4:2:0 one chroma line serves two luma lines, so a slice with an odd start would share a
// chroma line with its neighbour. An equal split of 1000 lines in eight gives 125, which is odd
// and has to be rounded.
TEST(QelScaler, ConvertedSlicesStartOnTheDestinationsChromaBlocks) {
  TTaskPool pool(8);
  TTestPicture src(PFMT_BGRA32, 64, 1080), dst(PFMT_YUV420P, 64, 1080);
  TQelScaler s(*src, {0, 0, 64, 1080}, *dst, {0, 0, 32, 1000}, SCALER_QEL_LINEAR, nullptr);
  s.SetTaskPool(pool);
  ASSERT_TRUE(s.Initialized());
  s.scale(nullptr, nullptr);
  for (const auto& slice : s.Context()->Slices()) EXPECT_EQ(slice.start_line % 2, 0);
  // A rectangle starting inside a chroma block cannot be converted in whole blocks.
  TQelScaler odd(*src, {0, 0, 64, 1080}, *dst, {0, 3, 32, 1003}, SCALER_QEL_LINEAR, nullptr);
  EXPECT_FALSE(odd.Initialized());
  odd.scale(nullptr, nullptr);  // draws nothing
}

TEST(QelScaler, OffsetAndPartlyOutsideRectangles) {
  TTestPicture src(PFMT_YUV420P, 50, 40), dst(PFMT_BGRA32, 70, 60, false, 0x44);
  SmoothFill(src, 0);
  // The source loses 10 columns on the left and 20 lines at the bottom. At scales 82/54 and 42/54
  // the left edge moves to 8 + 15.2 = 23.2 and the bottom edge to 10 + 34 * 42/54 = 36.4.
  TQelScaler s(*src, {-10, 6, 44, 60}, *dst, {8, 10, 90, 52}, SCALER_QEL_CUBIC, nullptr);
  ASSERT_TRUE(s.Initialized());
  s.scale(Frame(src), Frame(dst));
  // The clipped destination rectangle is (23, 10)-(70, 37).
  EXPECT_EQ(dst.At(0, 4 * 22, 20), 0x44);
  EXPECT_EQ(dst.At(0, 4 * 40, 9), 0x44);
  EXPECT_NE(dst.At(0, 4 * 40, 20), 0x44);
  EXPECT_EQ(dst.At(0, 4 * 40, 37), 0x44);
}

TEST(QelScaler, SwscaleScalesOnlyTheRectangle) {
  // This call also loads the library. Without it the constructor below would quietly fall back to
  // the own bilinear.
  if (!(GetAvailableScalerProviders() & ProviderBit(SCALER_PROVIDER_SWS))) GTEST_SKIP() << "no libswscale";
  TTestPicture src(PFMT_YUVJ444P, 120, 90);
  SmoothFill(src, 0);
  TTestPicture dst(PFMT_YUVJ444P, 100, 100, false, 0x55);
  TQelScaler s(*src, {20, 10, 100, 70}, *dst, {30, 40, 70, 70}, SCALER_SWS_BILINEAR, nullptr);
  ASSERT_TRUE(s.Initialized());
  // Guards against a silent fallback, which would make the comparison at the end one of the own
  // scaler with itself.
  EXPECT_EQ(s.Scaler(), SCALER_SWS_BILINEAR);
  s.scale(nullptr, nullptr);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (x < 30 || x >= 70 || y < 40 || y >= 70) {
        ASSERT_EQ(dst.At(0, x, y), 0x55) << x << ',' << y;
      }
  // The own bilinear on the same rectangles is close to it.
  TTestPicture own(PFMT_YUVJ444P, 100, 100, false, 0x55);
  TQelScaler q(*src, {20, 10, 100, 70}, *own, {30, 40, 70, 70}, SCALER_QEL_LINEAR, nullptr);
  q.scale(nullptr, nullptr);
  double se = 0;
  for (int y = 40; y < 70; ++y)
    for (int x = 30; x < 70; ++x) se += std::pow(double(dst.At(0, x, y)) - own.At(0, x, y), 2);
  // The rectangle holds 40 x 30 = 1200 samples, so 40 dB allows a mean squared error of about 6.5.
  // The small floor avoids a division by zero when both results are identical.
  EXPECT_GE(10 * std::log10(255.0 * 255 * 1200 / std::max(se, 1e-9)), 40);
  FreeScalerProviders();
}

}  // namespace
