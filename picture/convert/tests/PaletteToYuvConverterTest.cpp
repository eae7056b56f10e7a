#include "picture/convert/PaletteToYuvConverter.h"
#include "picture/convert/tests/PictureFixture.h"

#include <gtest/gtest.h>

namespace {

// Entries are B G R A.
void SetEntry(TTestPicture& p, int index, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* e = p.Line(1, 0) + 4 * ptrdiff_t{index};
  e[0] = b, e[1] = g, e[2] = r, e[3] = a;
}

TEST(PaletteToYuvConverter, ConvertsTheEntries) {
  TTestPicture src(PFMT_PAL8, 2, 2);
  SetEntry(src, 0, 255, 255, 255, 255);
  SetEntry(src, 1, 255, 0, 0, 40);
  for (int32_t i = 0; i < 4; ++i) {
    src.At(0, i % 2, i / 2) = 0;
  }
  TTestPicture full(PFMT_YUVJ420P, 2, 2), limited(PFMT_YUV420P, 2, 2);
  TPaletteToYUVConverter(PFMT_PAL8, PFMT_YUVJ420P, YUVSTD_SMPTE_170M).Convert(*src, *full, 0, 2);
  TPaletteToYUVConverter(PFMT_PAL8, PFMT_YUV420P, YUVSTD_SMPTE_170M).Convert(*src, *limited, 0, 2);
  EXPECT_EQ(full.At(0, 0, 0), 255);
  EXPECT_EQ(full.At(1, 0, 0), 128);
  EXPECT_EQ(full.At(2, 0, 0), 128);
  EXPECT_EQ(limited.At(0, 1, 1), 235);

  // Red: V high and U low, so red and blue are where the RGB converter reads them.
  src.At(0, 0, 0) = src.At(0, 1, 0) = src.At(0, 0, 1) = src.At(0, 1, 1) = 1;
  TTestPicture ayuv(PFMT_AYUV, 2, 2), planar(PFMT_YUVJ444P, 2, 2, true);
  TPaletteToYUVConverter(PFMT_PAL8, PFMT_AYUV, YUVSTD_SMPTE_170M).Convert(*src, *ayuv, 0, 2);
  TPaletteToYUVConverter(PFMT_PAL8, PFMT_YUVJ444P, YUVSTD_SMPTE_170M).Convert(*src, *planar, 0, 2);
  const std::vector<uint8_t> pixel(ayuv.Line(0, 1) + 4, ayuv.Line(0, 1) + 8);
  EXPECT_EQ(pixel, (std::vector<uint8_t>{240, 90, 81, 40}));  // AYUV is limited range
  EXPECT_EQ(planar.At(0, 1, 1), 76);
  EXPECT_EQ(planar.At(2, 1, 1), 255);
  EXPECT_EQ(planar.At(3, 1, 1), 40);
}

// An odd width or stripe makes partial blocks of the pixels there are; nothing is written
// beyond the picture's width or the stripe.
TEST(PaletteToYuvConverter, KeepsOddEdgesInsideThePicture) {
  TTestPicture src(PFMT_PAL8, 3, 4), out(PFMT_YUV420P, 3, 4, true);
  SetEntry(src, 0, 0, 0, 0, 10);
  SetEntry(src, 1, 255, 255, 255, 20);
  for (int32_t line = 0; line < 4; ++line) {
    for (int32_t x = 0; x < 3; ++x) {
      src.At(0, x, line) = static_cast<uint8_t>(x == 2 ? 1 : 0);
    }
  }
  TPaletteToYUVConverter converter(PFMT_PAL8, PFMT_YUV420P, YUVSTD_SMPTE_170M);
  converter.Convert(*src, *out, 0, 3);
  EXPECT_EQ(out.At(0, 2, 2), 235);
  EXPECT_EQ(out.At(3, 2, 2), 20);
  EXPECT_EQ(out.At(0, 3, 0), 0xEE);  // right of the last column, inside the stride
  EXPECT_EQ(out.At(3, 3, 0), 0xEE);
  for (int32_t x = 0; x < 3; ++x) {
    EXPECT_EQ(out.At(0, x, 3), 0xEE);  // the line below the stripe
    EXPECT_EQ(out.At(3, x, 3), 0xEE);
  }
  EXPECT_EQ(out.At(1, 1, 0), 128);
  EXPECT_EQ(out.At(1, 1, 1), 128);
}

TEST(PaletteToYuvConverter, IsNotReadyWithoutARoutine) {
  for (EPixelFormat dst : {PFMT_YUV422P, PFMT_YUVJ422P, PFMT_NV12, PFMT_YUYV422}) {
    EXPECT_TRUE(TPaletteToYUVConverter::CanConvert(PFMT_PAL8, dst));
    EXPECT_FALSE(TPaletteToYUVConverter(PFMT_PAL8, dst, YUVSTD_SMPTE_170M).Ready()) << PixelFormatRow(dst).name;
  }
}

}  // namespace
