/*
 * Checks that the converter registry and the five converter classes agree on which class handles a
 * pair of pixel formats, and pins a few values of the colour and dither tables. The expected
 * answer comes from asking each class's CanConvert directly, and the registry's answer is compared
 * with it. The registry is shared by the whole process, so a test that removes a class has to put
 * it back.
 */
#include "picture/convert/ColorConverters.h"
#include "picture/convert/PaletteToYuvConverter.h"
#include "picture/convert/RgbToRgbConverter.h"
#include "picture/convert/RgbToYuvTable.h"
#include "picture/convert/YuvToRgbTable.h"
#include "picture/convert/YuvToYuvConverter.h"

#include <gtest/gtest.h>

namespace {

const TColorConverterClass* const kClasses[] = {&TYUVToRGBTable::Class, &TPaletteToYUVConverter::Class,
                                                &TRGBToYUVTable::Class, &TRGBtoRGBConverter::Class,
                                                &TYUVtoYUVConverter::Class};

TEST(ColorConverterRegistry, HandsOutTheClassOfEachPair) {
  struct TCase {
    EPixelFormat src, dst;
    const TColorConverterClass* expected;
  };
  // The same source can belong to different classes depending on the destination, as PFMT_PAL8
  // shows. A null expected class means that no class may accept the pair.
  const TCase cases[] = {
      {PFMT_YUV420P, PFMT_BGRA32, &TYUVToRGBTable::Class},
      {PFMT_PAL8, PFMT_YUV420P, &TPaletteToYUVConverter::Class},
      {PFMT_RGB24, PFMT_YUV420P, &TRGBToYUVTable::Class},
      {PFMT_GRAY8, PFMT_YUV444P, &TRGBToYUVTable::Class},
      {PFMT_RGB24, PFMT_RGB565LE, &TRGBtoRGBConverter::Class},
      {PFMT_PAL8, PFMT_BGRA32, &TRGBtoRGBConverter::Class},
      {PFMT_YUYV422, PFMT_YUV420P, &TYUVtoYUVConverter::Class},
      {PFMT_GRAY8, PFMT_RGB24, nullptr},
      {PFMT_YUV422P, PFMT_YUV444P, nullptr},
      {PFMT_YUV420P, PFMT_GRAY8, nullptr},
      {PFMT_UNKNOWN, PFMT_YUV420P, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(PixelFormatRow(c.src).name) + " -> " + PixelFormatRow(c.dst).name);
    const TColorConverterClass* accepting = nullptr;
    // There is no early exit, so a second accepting class would overwrite the first; the next test
    // makes sure that there is none.
    for (const TColorConverterClass* k : kClasses) {
      if (k->CanConvert(c.src, c.dst)) {
        accepting = k;
      }
    }
    EXPECT_EQ(accepting, c.expected);
    EXPECT_EQ(TColorConverters::CanConvert(c.src, c.dst), c.expected != nullptr);
    // Acceptance and creation must go together: an accepted pair yields an object and a refused
    // one yields null.
    const std::unique_ptr<TColorConverterBase> converter = TColorConverters::Converter(c.src, c.dst);
    EXPECT_EQ(converter != nullptr, c.expected != nullptr);
  }
}

// The classes' acceptance sets are disjoint, so the registration order never decides; and
// every converter of every pair can be built, ready or not.
TEST(ColorConverterRegistry, AtMostOneClassTakesAnyPair) {
  // Walks every ordered pair, including a format with itself, which a hand-written list would
  // hardly cover.
  for (int s = 0; s < PFMT_COUNT; ++s) {
    for (int d = 0; d < PFMT_COUNT; ++d) {
      const auto src = static_cast<EPixelFormat>(s), dst = static_cast<EPixelFormat>(d);
      int accepting = 0;
      for (const TColorConverterClass* k : kClasses) {
        accepting += k->CanConvert(src, dst) ? 1 : 0;
      }
      ASSERT_LE(accepting, 1) << PixelFormatRow(src).name << " -> " << PixelFormatRow(dst).name;
      if (accepting) {
        // Only the object's existence is asserted, not Ready(), since some accepted pairs have no
        // conversion routine. A constructor therefore has to return normally for those too.
        ASSERT_NE(TColorConverters::Converter(src, dst), nullptr);
      }
    }
  }
}

TEST(ColorConverterRegistry, RegistersEachClassOnce) {
  const TColorConverterClass* yuvToRgb = &TYUVToRGBTable::Class;
  EXPECT_FALSE(TColorConverters::RegisterConverter(yuvToRgb));
  // This must succeed for the rest to mean anything, hence the ASSERT; the second removal further
  // down is expected to fail because the class is already gone.
  ASSERT_TRUE(TColorConverters::UnRegisterConverter(yuvToRgb));
  EXPECT_FALSE(TColorConverters::CanConvert(PFMT_YUV420P, PFMT_BGRA32));
  EXPECT_EQ(TColorConverters::Converter(PFMT_YUV420P, PFMT_BGRA32), nullptr);
  EXPECT_FALSE(TColorConverters::UnRegisterConverter(yuvToRgb));
  // Besides testing registration after a removal, this restores the shared registry for tests that
  // run later.
  EXPECT_TRUE(TColorConverters::RegisterConverter(yuvToRgb));
  EXPECT_TRUE(TColorConverters::CanConvert(PFMT_YUV420P, PFMT_BGRA32));
}

TEST(ColorStandards, KeepsTheTablesAsPublished) {
  // The one coefficient in which the ITU 624-4 and SMPTE 170M limited rows differ.
  EXPECT_FLOAT_EQ(RgbToYuvCoefficients(YUVSTD_ITU_624_4, false)[8], -0.07109765f);
  EXPECT_FLOAT_EQ(RgbToYuvCoefficients(YUVSTD_SMPTE_170M, false)[8], -0.07083529f);
  // In limited range luma spans 16 to 235, which is 219 steps, so the three luma weights of each
  // standard must add up to 219 / 255: white, 255 in each component, then gives 219 above the
  // offset of 16.
  for (int s = 0; s < YUVSTD_COUNT; ++s) {
    const TRgbToYuvRow& limited = RgbToYuvCoefficients(static_cast<TYUVStandard>(s), false);
    EXPECT_NEAR(limited[0] + limited[1] + limited[2], 219.0 / 255.0, 1e-6);
  }
  EXPECT_FLOAT_EQ(YuvToRgbCoefficients(YUVSTD_ITU_709, true).crv, 1.575f);
  EXPECT_FLOAT_EQ(YuvToRgbCoefficients(YUVSTD_ITU_709, false).cgv, 0.53258f);
  // Both sampled entries lie below the quantising step they are used with, 36 for the first matrix
  // and 85 for the second.
  EXPECT_EQ(DitherMatrix32[63], 30);
  EXPECT_EQ(DitherMatrix73[7], 72);
}

}  // namespace
