/*
 * Checks YUV to RGB conversion against bytes worked out by hand and, for a packed source, against
 * the result of its planar equivalent. A converting test paints a source picture, builds a
 * converter for one pair of formats and its colour settings, calls Convert on a stripe of lines
 * and reads the destination back. Destinations start out as 0xEE, which tells untouched bytes from
 * converted ones. Ready is tested apart from CanConvert, since a pair can be accepted and still
 * have no routine.
 */
#include "picture/convert/YuvToRgbTable.h"
#include "picture/convert/tests/PictureFixture.h"

#include <gtest/gtest.h>

namespace {

// A 4:2:0 picture with the given luma and one chroma sample everywhere.
void FillYuv(TTestPicture& p, std::initializer_list<uint8_t> luma, uint8_t u, uint8_t v) {
  const TQelPictureBase& pic = *p;
  const auto* y = luma.begin();
  for (int32_t line = 0; line < pic.height; ++line) {
    for (int32_t x = 0; x < pic.width; ++x) {
      // The index counts pixels across the picture's width, so the list carries on from one line
      // to the next and repeats when used up. It must not be empty, or the modulo would divide by
      // zero.
      p.At(0, x, line) = y[(line * pic.width + x) % luma.size()];
    }
  }
  for (int32_t line = 0; line < p.PlaneLines(1); ++line) {
    for (int32_t x = 0; x < p.PlaneBytes(1); ++x) {
      p.At(1, x, line) = u;
      p.At(2, x, line) = v;
    }
  }
}

TEST(YuvToRgbTable, MapsTheLevelsOfEachRange) {
  struct TCase {
    EPixelFormat src;
    uint8_t y, expected;
  };
  // Limited range stretches 16..235 to 0..255 and clamps what lies beyond, so 5 gives 0 and 250
  // gives 255, while 100 gives (100 - 16) * 255 / 219 = 97.8, rounded to 98. The full-range format
  // keeps its end levels.
  const TCase cases[] = {{PFMT_YUV420P, 16, 0},    {PFMT_YUV420P, 235, 255}, {PFMT_YUV420P, 5, 0},
                         {PFMT_YUV420P, 250, 255}, {PFMT_YUVJ420P, 0, 0},    {PFMT_YUVJ420P, 255, 255},
                         {PFMT_YUV420P, 100, 98}};
  for (const TCase& c : cases) {
    for (EPixelFormat dst : {PFMT_BGRA32, PFMT_RGB24}) {
      TTestPicture src(c.src, 34, 2), out(dst, 34, 2);
      FillYuv(src, {c.y}, 128, 128);
      TYUVToRGBTable converter(c.src, dst, 0, 1, 1, YUVSTD_SMPTE_170M);
      ASSERT_TRUE(converter.Ready());
      converter.Convert(*src, *out, 0, 2);
      // Chroma of 128 is neutral, so red, green and blue are equal and one expected value serves
      // both byte orders.
      EXPECT_EQ(out.At(0, 0, 0), c.expected) << "Y " << int(c.y);
      EXPECT_EQ(out.At(0, 1, 1), c.expected) << "Y " << int(c.y);
    }
  }
}

// A 5-line stripe of a 7-pixel 4:2:0 picture converts 4 lines and 6 columns.
TEST(YuvToRgbTable, ConvertsWholeChromaBlocksOnly) {
  for (EPixelFormat dst : {PFMT_BGRA32, PFMT_RGB24, PFMT_RGB565LE}) {
    TTestPicture src(PFMT_YUV420P, 7, 6), out(dst, 7, 6, false, 0xEE);
    FillYuv(src, {16}, 128, 128);
    TYUVToRGBTable converter(PFMT_YUV420P, dst, 0, 1, 1, YUVSTD_SMPTE_170M);
    converter.Convert(*src, *out, 0, 5);
    const int32_t bpp = PixelFormatRow(dst).bpp / 8;
    for (int32_t line = 0; line < 6; ++line) {
      for (int32_t x = 0; x < 7 * bpp; ++x) {
        const bool converted = line < 4 && x < 6 * bpp;
        // Y 16 is black, 0 in every colour byte, but a converted BGRA pixel carries alpha in its
        // fourth byte, so that one is left out. Outside the converted area it is still checked.
        if (!converted || dst != PFMT_BGRA32 || x % 4 != 3) {
          EXPECT_EQ(out.At(0, x, line), converted ? 0 : 0xEE) << PixelFormatRow(dst).name << " " << x << "," << line;
        }
      }
    }
  }
}

TEST(YuvToRgbTable, WritesEachRgbByteOrder) {
  // Pure red in full range (Y 76, U 85, V 255) gives 254, 0, 0.
  struct TCase {
    EPixelFormat src, dst;
    std::vector<uint8_t> bytes;
  };
  // The top five bits of 254 are 31, so RGB565 is 31 << 11 = 0xF800, stored as 00 F8 in
  // little-endian order, and RGB555 is 31 << 10 = 0x7C00. RGB8 holds 254 >> 6 = 3 in its top two
  // bits, 0xC0; BGR8 holds 254 >> 5 = 7 in its low three.
  const TCase cases[] = {
      {PFMT_YUVJ420P, PFMT_RGB24, {254, 0, 0}},
      {PFMT_YUVJ420P, PFMT_BGR24, {0, 0, 254}},
      {PFMT_YUVJ420P, PFMT_BGRA32, {0, 0, 254, 255}},
      {PFMT_YUVJ420P, PFMT_ARGB32, {255, 254, 0, 0}},
      {PFMT_YUVJ420P, PFMT_RGBA32, {254, 0, 0, 255}},
      {PFMT_YUVJ420P, PFMT_ABGR32, {255, 0, 0, 254}},
      {PFMT_YUVJ420P, PFMT_RGB565LE, {0x00, 0xF8}},
      {PFMT_YUVJ420P, PFMT_RGB565BE, {0xF8, 0x00}},
      {PFMT_YUVJ420P, PFMT_BGR565LE, {0x1F, 0x00}},
      {PFMT_YUVJ420P, PFMT_RGB555LE, {0x00, 0x7C}},
      {PFMT_YUVJ420P, PFMT_BGR555BE, {0x00, 0x1F}},
      {PFMT_YUVJ420P, PFMT_RGB444LE, {0x00, 0x0F}},
      {PFMT_YUVJ420P, PFMT_RGB8, {0xC0}},
      {PFMT_YUVJ420P, PFMT_BGR8, {0x07}},
      {PFMT_YUVJ420P, PFMT_RGB4_BYTE, {0x08}},
      {PFMT_YUVJ420P, PFMT_BGR4_BYTE, {0x01}},
  };
  for (const TCase& c : cases) {
    TTestPicture src(c.src, 16, 2), out(c.dst, 16, 2);
    FillYuv(src, {76}, 85, 255);
    TYUVToRGBTable converter(c.src, c.dst, 0, 1, 1, YUVSTD_SMPTE_170M);
    ASSERT_TRUE(converter.Ready()) << PixelFormatRow(c.dst).name;
    converter.Convert(*src, *out, 0, 2);
    for (int32_t px = 0; px < 16; ++px) {
      const std::vector<uint8_t> got(out.Line(0, 1) + px * c.bytes.size(), out.Line(0, 1) + (px + 1) * c.bytes.size());
      ASSERT_EQ(got, c.bytes) << PixelFormatRow(c.dst).name << " pixel " << px;
    }
  }
}

TEST(YuvToRgbTable, PackedSourcesGiveThePlanarResult) {
  // UYYVYY411 U Y0 Y1 V Y2 Y3 against the same samples in 4:1:1 planar; YUYV against 4:2:2.
  TTestPicture packed(PFMT_UYYVYY411, 8, 1), planar(PFMT_YUV411P, 8, 1);
  const uint8_t groups[2][6] = {{90, 30, 60, 200, 120, 235}, {160, 16, 100, 40, 180, 220}};
  for (int g = 0; g < 2; ++g) {
    std::copy_n(groups[g], 6, packed.Line(0, 0) + 6 * ptrdiff_t{g});
    // Six bytes hold four pixels: luma at 1, 2, 4 and 5, with the one U at 0 and the one V at 3
    // shared by all four.
    const uint8_t y[4] = {groups[g][1], groups[g][2], groups[g][4], groups[g][5]};
    std::copy_n(y, 4, planar.Line(0, 0) + 4 * ptrdiff_t{g});
    planar.At(1, g, 0) = groups[g][0];
    planar.At(2, g, 0) = groups[g][3];
  }
  for (EPixelFormat dst : {PFMT_RGB24, PFMT_BGR24, PFMT_RGBA32}) {
    TTestPicture a(dst, 8, 1), b(dst, 8, 1);
    TYUVToRGBTable(PFMT_UYYVYY411, dst, 0, 1, 1, YUVSTD_SMPTE_170M).Convert(*packed, *a, 0, 1);
    TYUVToRGBTable(PFMT_YUV411P, dst, 0, 1, 1, YUVSTD_SMPTE_170M).Convert(*planar, *b, 0, 1);
    EXPECT_TRUE(std::equal(a.Line(0, 0), a.Line(0, 0) + a.PlaneBytes(0), b.Line(0, 0))) << PixelFormatRow(dst).name;
  }
  TTestPicture rgb(PFMT_RGB24, 8, 1);
  TYUVToRGBTable(PFMT_UYYVYY411, PFMT_RGB24, 0, 1, 1, YUVSTD_SMPTE_170M).Convert(*packed, *rgb, 0, 1);
  TTestPicture bgr(PFMT_BGR24, 8, 1);
  TYUVToRGBTable(PFMT_UYYVYY411, PFMT_BGR24, 0, 1, 1, YUVSTD_SMPTE_170M).Convert(*packed, *bgr, 0, 1);
  // Red is byte 0 in RGB24 and byte 2 in BGR24. The check after it keeps this one from passing on
  // a grey pixel: Y 30, U 90, V 200 gives a red of about 131 and a blue clamped to 0.
  EXPECT_EQ(rgb.At(0, 0, 0), bgr.At(0, 2, 0));
  EXPECT_NE(rgb.At(0, 0, 0), rgb.At(0, 2, 0));
}

TEST(YuvToRgbTable, FillsAlpha) {
  TTestPicture plain(PFMT_YUV420P, 18, 2), withAlpha(PFMT_YUV420P, 18, 2, true), ayuv(PFMT_AYUV, 18, 2);
  FillYuv(plain, {100}, 128, 128);
  FillYuv(withAlpha, {100}, 128, 128);
  for (int32_t x = 0; x < 18; ++x) {
    // The value peaks at 170 in the last of 18 columns, so it fits a byte and differs in each
    // column, which would expose a shifted or constant alpha.
    withAlpha.At(3, x, 0) = withAlpha.At(3, x, 1) = static_cast<uint8_t>(x * 10);
    for (int line = 0; line < 2; ++line) {
      uint8_t* p = ayuv.Line(0, line) + 4 * ptrdiff_t{x};
      p[0] = 128, p[1] = 128, p[2] = 100, p[3] = static_cast<uint8_t>(x * 10);
    }
  }
  for (EPixelFormat dst : {PFMT_BGRA32, PFMT_ARGB32}) {
    const int32_t alphaByte = dst == PFMT_ARGB32 ? 0 : 3;
    TTestPicture a(dst, 18, 2), b(dst, 18, 2), c(dst, 18, 2);
    TYUVToRGBTable(PFMT_YUV420P, dst, 0, 1, 1, YUVSTD_SMPTE_170M).Convert(*plain, *a, 0, 2);
    TYUVToRGBTable(PFMT_YUV420P, dst, 0, 1, 1, YUVSTD_SMPTE_170M).Convert(*withAlpha, *b, 0, 2);
    TYUVToRGBTable(PFMT_AYUV, dst, 0, 1, 1, YUVSTD_SMPTE_170M).Convert(*ayuv, *c, 0, 2);
    for (int32_t x = 0; x < 18; ++x) {
      EXPECT_EQ(a.At(0, 4 * x + alphaByte, 1), 255);
      EXPECT_EQ(b.At(0, 4 * x + alphaByte, 1), x * 10);
      EXPECT_EQ(c.At(0, 4 * x + alphaByte, 1), x * 10);
      // Selects the green byte, 1 in BGRA and 2 in ARGB, to show that the luma in byte 2 of the
      // source was not mixed up with its alpha.
      EXPECT_EQ(c.At(0, 4 * x + 1 + (alphaByte == 0 ? 1 : 0), 1), 98);
    }
  }
}

TEST(YuvToRgbTable, FoldsInThePictureSettings) {
  TTestPicture src(PFMT_YUV420P, 2, 2), out(PFMT_RGB24, 2, 2);
  FillYuv(src, {100}, 30, 220);
  // A fifth argument of 0 removes the colour: U 30 and V 220 would otherwise tint the pixel, yet
  // all three bytes come out as the grey 98.
  TYUVToRGBTable(PFMT_YUV420P, PFMT_RGB24, 0, 1, 0, YUVSTD_SMPTE_170M).Convert(*src, *out, 0, 2);
  EXPECT_EQ(out.At(0, 0, 0), 98);
  EXPECT_EQ(out.At(0, 1, 0), 98);
  EXPECT_EQ(out.At(0, 2, 0), 98);
  FillYuv(src, {100}, 128, 128);
  // The 10 is added to the luma before the range is stretched: (100 - 16 + 10) * 255 / 219 =
  // 109.45, so 109. Added afterwards it would give about 108.
  TYUVToRGBTable(PFMT_YUV420P, PFMT_RGB24, 10, 1, 1, YUVSTD_SMPTE_170M).Convert(*src, *out, 0, 2);
  EXPECT_EQ(out.At(0, 0, 0), 109);
}

// Pairs the class takes but has no routine for are built and say so.
TEST(YuvToRgbTable, IsNotReadyWithoutARoutine) {
  const std::pair<EPixelFormat, EPixelFormat> pairs[] = {
      {PFMT_NV12, PFMT_BGRA32},     {PFMT_AYUV, PFMT_RGB24},        {PFMT_YUV422P, PFMT_RGB565LE},
      {PFMT_YUYV422, PFMT_RGB8},    {PFMT_YUV420P, PFMT_DXVA2_VLD}, {PFMT_YUV420P, PFMT_RGB4},
      {PFMT_YUV420P, PFMT_RGB48LE}, {PFMT_YUVJ411P, PFMT_RGB24},    {PFMT_YUV420P16LE, PFMT_BGRA32},
  };
  for (const auto& [src, dst] : pairs) {
    EXPECT_TRUE(TYUVToRGBTable::CanConvert(src, dst));
    EXPECT_FALSE(TYUVToRGBTable(src, dst, 0, 1, 1, YUVSTD_SMPTE_170M).Ready())
        << PixelFormatRow(src).name << " -> " << PixelFormatRow(dst).name;
  }
  // A two-plane source that does have a routine, so the refusals above cannot come from Ready
  // being false throughout.
  EXPECT_TRUE(TYUVToRGBTable(PFMT_NV21, PFMT_BGR24, 0, 1, 1, YUVSTD_SMPTE_170M).Ready());
}

// Pictures that do not fit the converter are left alone, and a stripe past the last line is
// cut to the picture.
TEST(YuvToRgbTable, KeepsToPicturesThatFit) {
  TYUVToRGBTable converter(PFMT_YUV420P, PFMT_BGRA32, 0, 1, 1, YUVSTD_SMPTE_170M);
  TTestPicture src(PFMT_YUV420P, 16, 4), out(PFMT_BGRA32, 16, 4), narrow(PFMT_BGRA32, 8, 4), other(PFMT_RGBA32, 16, 4);
  FillYuv(src, {16}, 128, 128);
  // Three refusals in turn: a destination of another width, one of the right size but not the
  // format the converter was built for, and a negative first line.
  converter.Convert(*src, *narrow, 0, 4);
  converter.Convert(*src, *other, 0, 4);
  converter.Convert(*src, *out, -2, 4);
  EXPECT_EQ(narrow.At(0, 0, 0), 0xEE);
  EXPECT_EQ(other.At(0, 0, 0), 0xEE);
  EXPECT_EQ(out.At(0, 0, 0), 0xEE);
  converter.Convert(*src, *out, 2, 1000);
  EXPECT_EQ(out.At(0, 0, 3), 0);
  EXPECT_EQ(out.At(0, 0, 1), 0xEE);
}

}  // namespace
