/*
 * Checks the table-driven RGB to YUV converter on small pictures whose results can be worked out
 * by hand. Most tests fill a source with known pixels, convert it and read single samples;
 * ConvertOne does this for one colour and is shared by the tests of levels and of source layouts.
 * Samples that must stay untouched are recognised by the fixture's 0xEE fill. Except for the
 * full-range formats, the expected numbers are limited range, with luma from 16 to 235.
 */
#include "picture/convert/RgbToYuvTable.h"
#include "picture/convert/tests/PictureFixture.h"

#include <gtest/gtest.h>

namespace {

void FillRgb24(TTestPicture& p, uint8_t r, uint8_t g, uint8_t b) {
  for (int32_t line = 0; line < (*p).height; ++line) {
    for (int32_t x = 0; x < (*p).width; ++x) {
      uint8_t* px = p.Line(0, line) + 3 * ptrdiff_t{x};
      px[0] = r, px[1] = g, px[2] = b;
    }
  }
}

struct TYuv {
  int y, u, v;
};

// Fills a 2x2 picture with one pixel and returns the converted colour. Luma is read at the last
// pixel, which shows that the second line and column were converted. Chroma is read at 0, 0, the
// one position that subsampled planes of this size also have. The destination must be planar with
// three planes.
TYuv ConvertOne(EPixelFormat src, const uint8_t* pixel, int32_t bytes, EPixelFormat dst) {
  TTestPicture in(src, 2, 2), out(dst, 2, 2);
  for (int32_t i = 0; i < 4; ++i) {
    std::copy_n(pixel, bytes, in.Line(0, i / 2) + ptrdiff_t{i % 2} * bytes);
  }
  TRGBToYUVTable converter(src, dst, YUVSTD_SMPTE_170M);
  EXPECT_TRUE(converter.Ready());
  converter.Convert(*in, *out, 0, 2);
  return {out.At(0, 1, 1), out.At(1, 0, 0), out.At(2, 0, 0)};
}

// Limited white keeps V one above neutral: its three shares are rounded one by one.
TEST(RgbToYuvTable, GivesTheLevelsOfEachRange) {
  struct TCase {
    EPixelFormat dst;
    uint8_t r, g, b;
    int y, u, v;
  };
  // Full-range blue as an example: Y is 0.114 * 255 = 29.07, so 29, while U would be 128 + 127.5
  // and is held at 255.
  const TCase cases[] = {
      {PFMT_YUV420P, 0, 0, 0, 16, 128, 128},    {PFMT_YUVJ420P, 0, 0, 0, 0, 128, 128},
      {PFMT_YUVJ420P, 0, 0, 255, 29, 255, 107}, {PFMT_YUVJ420P, 255, 0, 0, 76, 85, 255},
      {PFMT_YUVJ444P, 0, 0, 255, 29, 255, 107}, {PFMT_YUV420P, 255, 255, 255, 235, 128, 129},
  };
  for (const TCase& c : cases) {
    const uint8_t px[3] = {c.r, c.g, c.b};
    const TYuv got = ConvertOne(PFMT_RGB24, px, 3, c.dst);
    EXPECT_EQ(got.y, c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " " << PixelFormatRow(c.dst).name;
    EXPECT_EQ(got.u, c.u) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " " << PixelFormatRow(c.dst).name;
    EXPECT_EQ(got.v, c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " " << PixelFormatRow(c.dst).name;
  }
}

// The same colour in every source layout gives the same YUV; a 2x2 block of one colour
// gives the chroma of one pixel.
TEST(RgbToYuvTable, ReadsEverySourceLayout) {
  // The pixel holds bytes in memory order: red 0xF800 is 0x00, 0xF8 in little-endian and 0xF8,
  // 0x00 in big-endian. The 9 in the 32-bit rows is alpha and must not change the colour. In the
  // 16-bit rows the red field is at its maximum, so it has to widen to 255 for the result to
  // match.
  struct TSource {
    EPixelFormat format;
    std::vector<uint8_t> pixel;
  };
  // Pure red in every layout.
  const TSource red[] = {{PFMT_RGB24, {255, 0, 0}},     {PFMT_BGR24, {0, 0, 255}},     {PFMT_ARGB32, {9, 255, 0, 0}},
                         {PFMT_RGBA32, {255, 0, 0, 9}}, {PFMT_ABGR32, {9, 0, 0, 255}}, {PFMT_BGRA32, {0, 0, 255, 9}},
                         {PFMT_RGB565LE, {0x00, 0xF8}}, {PFMT_RGB565BE, {0xF8, 0x00}}, {PFMT_BGR565LE, {0x1F, 0x00}},
                         {PFMT_RGB555LE, {0x00, 0x7C}}, {PFMT_BGR555BE, {0x00, 0x1F}}, {PFMT_RGB444LE, {0x00, 0x0F}},
                         {PFMT_RGB8, {0xC0}},           {PFMT_BGR8, {0x07}},           {PFMT_RGB4_BYTE, {0x08}},
                         {PFMT_BGR4_BYTE, {0x01}}};
  const uint8_t rgb[3] = {255, 0, 0};
  // One result without subsampling serves for all destinations, since averaging equal pixels must
  // give the same chroma back.
  const TYuv expected = ConvertOne(PFMT_RGB24, rgb, 3, PFMT_YUV444P);
  for (EPixelFormat dst : {PFMT_YUV420P, PFMT_YUV444P, PFMT_YUV422P}) {
    for (const TSource& s : red) {
      const TYuv got = ConvertOne(s.format, s.pixel.data(), static_cast<int32_t>(s.pixel.size()), dst);
      EXPECT_EQ(got.y, expected.y) << PixelFormatRow(s.format).name << " -> " << PixelFormatRow(dst).name;
      EXPECT_EQ(got.u, expected.u) << PixelFormatRow(s.format).name << " -> " << PixelFormatRow(dst).name;
      EXPECT_EQ(got.v, expected.v) << PixelFormatRow(s.format).name << " -> " << PixelFormatRow(dst).name;
    }
  }
}

TEST(RgbToYuvTable, WritesEachDestinationLayout) {
  TTestPicture src(PFMT_RGB24, 4, 2);
  FillRgb24(src, 255, 0, 0);  // Y 81, U 90, V 240
  struct TCase {
    EPixelFormat dst;
    std::vector<uint8_t> line0;
  };
  // The 4:2:2 layouts repeat U and V after two pixels, so four pixels take 8 bytes. In UYYVYY411
  // four pixels share one U and one V and take 6.
  const TCase cases[] = {{PFMT_YUYV422, {81, 90, 81, 240, 81, 90, 81, 240}},
                         {PFMT_UYVY422, {90, 81, 240, 81, 90, 81, 240, 81}},
                         {PFMT_UYYVYY411, {90, 81, 81, 240, 81, 81}}};
  for (const TCase& c : cases) {
    TTestPicture out(c.dst, 4, 2);
    TRGBToYUVTable(PFMT_RGB24, c.dst, YUVSTD_SMPTE_170M).Convert(*src, *out, 0, 2);
    // The second line is read; both source lines have the same colour, so it must equal the
    // expected bytes and also proves that the line was written.
    EXPECT_EQ(std::vector<uint8_t>(out.Line(0, 1), out.Line(0, 1) + c.line0.size()), c.line0)
        << PixelFormatRow(c.dst).name;
  }
  TTestPicture nv12(PFMT_NV12, 4, 2), nv21(PFMT_NV21, 4, 2);
  TRGBToYUVTable(PFMT_RGB24, PFMT_NV12, YUVSTD_SMPTE_170M).Convert(*src, *nv12, 0, 2);
  TRGBToYUVTable(PFMT_RGB24, PFMT_NV21, YUVSTD_SMPTE_170M).Convert(*src, *nv21, 0, 2);
  // The chroma plane is interleaved and x counts bytes: NV12 has U at 0 and V at 1, and NV21
  // starts with V.
  EXPECT_EQ(nv12.At(1, 0, 0), 90);
  EXPECT_EQ(nv12.At(1, 1, 0), 240);
  EXPECT_EQ(nv21.At(1, 0, 0), 240);
  EXPECT_EQ(nv12.At(0, 3, 1), 81);
}

TEST(RgbToYuvTable, CarriesAlpha) {
  TTestPicture argb(PFMT_ARGB32, 4, 2), rgba(PFMT_RGBA32, 4, 2);
  argb.Noise(3);
  for (int32_t line = 0; line < 2; ++line) {
    for (int32_t x = 0; x < 4; ++x) {
      const uint8_t* a = argb.Line(0, line) + 4 * ptrdiff_t{x};
      uint8_t* b = rgba.Line(0, line) + 4 * ptrdiff_t{x};
      // Moves alpha from the first byte to the last, so both pictures hold the same pixels and
      // must give equal planes, alpha included.
      b[0] = a[1], b[1] = a[2], b[2] = a[3], b[3] = a[0];
    }
  }
  TTestPicture fromArgb(PFMT_YUV420P, 4, 2, true), fromRgba(PFMT_YUV420P, 4, 2, true), ayuv(PFMT_AYUV, 4, 2);
  TRGBToYUVTable(PFMT_ARGB32, PFMT_YUV420P, YUVSTD_SMPTE_170M).Convert(*argb, *fromArgb, 0, 2);
  TRGBToYUVTable(PFMT_RGBA32, PFMT_YUV420P, YUVSTD_SMPTE_170M).Convert(*rgba, *fromRgba, 0, 2);
  TRGBToYUVTable(PFMT_ARGB32, PFMT_AYUV, YUVSTD_SMPTE_170M).Convert(*argb, *ayuv, 0, 2);
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_TRUE(std::equal(fromArgb.Line(plane, 0), fromArgb.Line(plane, 0) + fromArgb.PlaneBytes(plane),
                           fromRgba.Line(plane, 0)));
  }
  for (int32_t x = 0; x < 4; ++x) {
    // AYUV pixels lie in memory as V, U, Y, A, so alpha is at 4 * x + 3 and luma at 4 * x + 2,
    // while ARGB has its alpha at 4 * x.
    EXPECT_EQ(ayuv.At(0, 4 * x + 3, 1), argb.At(0, 4 * x, 1));
    EXPECT_EQ(fromArgb.At(3, x, 1), argb.At(0, 4 * x, 1));
    EXPECT_EQ(ayuv.At(0, 4 * x + 2, 1), fromArgb.At(0, x, 1));
  }
}

TEST(RgbToYuvTable, ConvertsTheStripeOnly) {
  TTestPicture src(PFMT_RGB24, 4, 12), out(PFMT_YUV444P, 4, 12);
  FillRgb24(src, 0, 0, 0);
  TRGBToYUVTable(PFMT_RGB24, PFMT_YUV444P, YUVSTD_SMPTE_170M).Convert(*src, *out, 8, 4);
  EXPECT_EQ(out.At(0, 0, 7), 0xEE);
  EXPECT_EQ(out.At(2, 3, 7), 0xEE);
  EXPECT_EQ(out.At(0, 0, 8), 16);
  EXPECT_EQ(out.At(2, 3, 11), 128);
}

TEST(RgbToYuvTable, GreyGetsNeutralChroma) {
  TTestPicture gray(PFMT_GRAY8, 2, 2), gray16(PFMT_GRAY16LE, 2, 2);
  gray.At(0, 0, 0) = 0, gray.At(0, 1, 0) = 255;
  // In GRAY16LE the high byte of pixel x is at 2 * x + 1. The low bytes are deliberately not zero,
  // 0xEE from the fill and 7, so the expected 16 and 235 come out only if the high byte decides
  // the level.
  gray16.At(0, 1, 0) = 0, gray16.At(0, 3, 0) = 255, gray16.At(0, 2, 0) = 7;
  for (auto [src, picture] : {std::pair{PFMT_GRAY8, &gray}, std::pair{PFMT_GRAY16LE, &gray16}}) {
    TTestPicture limited(PFMT_YUV420P, 2, 2), full(PFMT_YUVJ420P, 2, 2);
    TRGBToYUVTable(src, PFMT_YUV420P, YUVSTD_SMPTE_170M).Convert(**picture, *limited, 0, 2);
    TRGBToYUVTable(src, PFMT_YUVJ420P, YUVSTD_SMPTE_170M).Convert(**picture, *full, 0, 2);
    EXPECT_EQ(limited.At(0, 0, 0), 16);
    EXPECT_EQ(limited.At(0, 1, 0), 235);
    EXPECT_EQ(full.At(0, 1, 0), 255);
    EXPECT_EQ(limited.At(1, 0, 0), 128);
    EXPECT_EQ(full.At(2, 0, 0), 128);
    EXPECT_EQ(limited.At(1, 1, 0), 0xEE);  // beyond the one chroma column of a 2-pixel line
  }
}

TEST(RgbToYuvTable, IsNotReadyWithoutARoutine) {
  const std::pair<EPixelFormat, EPixelFormat> pairs[] = {
      {PFMT_RGB4, PFMT_YUV420P},  {PFMT_MONOBLACK, PFMT_NV12},    {PFMT_RGB24, PFMT_AYUV},
      {PFMT_GRAY8, PFMT_NV12},    {PFMT_RGB24, PFMT_YUVJ411P},    {PFMT_RGB48LE, PFMT_YUV420P},
      {PFMT_GRAY8, PFMT_YUYV422}, {PFMT_RGB24, PFMT_YUV420P16LE},
  };
  for (const auto& [src, dst] : pairs) {
    EXPECT_TRUE(TRGBToYUVTable::CanConvert(src, dst));
    EXPECT_FALSE(TRGBToYUVTable(src, dst, YUVSTD_SMPTE_170M).Ready())
        << PixelFormatRow(src).name << " -> " << PixelFormatRow(dst).name;
  }
  // Readiness belongs to the pair and not to the destination: ARGB32 reaches YUVJ411P, while RGB24
  // in the list above does not.
  EXPECT_TRUE(TRGBToYUVTable(PFMT_ARGB32, PFMT_YUVJ411P, YUVSTD_SMPTE_170M).Ready());
}

}  // namespace
