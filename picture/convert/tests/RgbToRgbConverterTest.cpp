/*
 * Checks the RGB repacking converter against libswscale where the two should agree, and against
 * bytes worked out by hand where they differ or the packing itself is of interest. A converter is
 * built for one pair of formats, asked whether it is ready, and run over a range of lines from one
 * test picture to another. The last test separates the two questions a caller has to ask:
 * CanConvert accepts a pair of formats, while Ready tells whether this converter has a routine for
 * it.
 */
#include "picture/convert/RgbToRgbConverter.h"
#include "picture/convert/tests/PictureFixture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// libswscale's unscaled repacking (no dither for these layouts) on noise, byte for byte.
TEST(RgbToRgbConverter, RepacksLikeSwscale) {
  struct TPair {
    EPixelFormat src;
    AVPixelFormat srcFf;
    EPixelFormat dst;
    AVPixelFormat dstFf;
  };
  const TPair pairs[] = {
      {PFMT_RGB24, AV_PIX_FMT_RGB24, PFMT_BGRA32, AV_PIX_FMT_BGRA},
      {PFMT_BGR24, AV_PIX_FMT_BGR24, PFMT_ARGB32, AV_PIX_FMT_ARGB},
      {PFMT_RGB24, AV_PIX_FMT_RGB24, PFMT_BGR24, AV_PIX_FMT_BGR24},
      {PFMT_BGRA32, AV_PIX_FMT_BGRA, PFMT_ARGB32, AV_PIX_FMT_ARGB},
      {PFMT_ARGB32, AV_PIX_FMT_ARGB, PFMT_ABGR32, AV_PIX_FMT_ABGR},
      {PFMT_RGBA32, AV_PIX_FMT_RGBA, PFMT_BGRA32, AV_PIX_FMT_BGRA},
      {PFMT_ABGR32, AV_PIX_FMT_ABGR, PFMT_RGB24, AV_PIX_FMT_RGB24},
      {PFMT_RGB24, AV_PIX_FMT_RGB24, PFMT_RGB565LE, AV_PIX_FMT_RGB565LE},
      {PFMT_BGR24, AV_PIX_FMT_BGR24, PFMT_BGR565LE, AV_PIX_FMT_BGR565LE},
      {PFMT_RGB24, AV_PIX_FMT_RGB24, PFMT_RGB555LE, AV_PIX_FMT_RGB555LE},
      {PFMT_BGRA32, AV_PIX_FMT_BGRA, PFMT_BGR555LE, AV_PIX_FMT_BGR555LE},
  };
  for (const TPair& p : pairs) {
    SCOPED_TRACE(std::string(PixelFormatRow(p.src).name) + " -> " + PixelFormatRow(p.dst).name);
    // The width of 37 is odd and no multiple of a vector's length, so leftover pixels at the
    // line's end are compared as well.
    TTestPicture src(p.src, 37, 5), ours(p.dst, 37, 5), sws(p.dst, 37, 5);
    src.Noise(11);
    TRGBtoRGBConverter converter(p.src, p.dst);
    ASSERT_TRUE(converter.Ready());
    converter.Convert(*src, *ours, 0, 5);
    // Source and destination have the same size, so nothing is scaled and the result is a pure
    // change of layout.
    SwsContext* ctx =
        sws_getContext(37, 5, p.srcFf, 37, 5, p.dstFf, SWS_BITEXACT | SWS_POINT, nullptr, nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    sws_scale(ctx, (*src).data, (*src).linesize, 0, 5, (*sws).data, (*sws).linesize);
    sws_freeContext(ctx);
    for (int32_t line = 0; line < 5; ++line) {
      ASSERT_TRUE(std::equal(ours.Line(0, line), ours.Line(0, line) + ours.PlaneBytes(0), sws.Line(0, line)))
          << "line " << line;
    }
  }
}

// 5-bit fields widen by repeating their top bits, so that 31 is full intensity (libswscale
// only shifts them).
TEST(RgbToRgbConverter, WidensFiveBitFields) {
  TTestPicture src(PFMT_RGB555LE, 3, 1), out(PFMT_BGRA32, 3, 1);
  // The second word has red 31, green 16 and blue 1. Green widens to 16 << 3 | 16 >> 2 = 132 and
  // blue to 1 << 3 | 1 >> 2 = 8, which gives 8, 132, 255 in B G R order; alpha is filled with 255.
  const uint16_t words[3] = {0x7FFF, 31 << 10 | 16 << 5 | 1, 0};
  for (int x = 0; x < 3; ++x) {
    // The x of At counts bytes, so pixel x starts at 2 * x, with the low byte first for a
    // little-endian format.
    src.At(0, 2 * x, 0) = static_cast<uint8_t>(words[x]);
    src.At(0, 2 * x + 1, 0) = static_cast<uint8_t>(words[x] >> 8);
  }
  TRGBtoRGBConverter(PFMT_RGB555LE, PFMT_BGRA32).Convert(*src, *out, 0, 1);
  const std::vector<uint8_t> expected = {255, 255, 255, 255, 8, 132, 255, 255, 0, 0, 0, 255};
  EXPECT_EQ(std::vector<uint8_t>(out.Line(0, 0), out.Line(0, 0) + 12), expected);
}

TEST(RgbToRgbConverter, PacksFourBitPixelsHighNibbleFirst) {
  TTestPicture src(PFMT_RGB24, 5, 1), out(PFMT_RGB4, 5, 1);
  const uint8_t colours[5][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}};
  for (int x = 0; x < 5; ++x) {
    std::copy_n(colours[x], 3, src.Line(0, 0) + 3 * ptrdiff_t{x});
  }
  TRGBtoRGBConverter(PFMT_RGB24, PFMT_RGB4).Convert(*src, *out, 0, 1);
  EXPECT_EQ(out.At(0, 0, 0), 0x81);  // red 1000, blue 0001
  EXPECT_EQ(out.At(0, 1, 0), 0x6F);  // green 0110, white 1111
  EXPECT_EQ(out.At(0, 2, 0), 0x80);  // red and an empty nibble
  // Five pixels of four bits fill three bytes, so the fourth is padding and must keep the
  // fixture's fill.
  EXPECT_EQ(out.At(0, 3, 0), 0xEE);
}

TEST(RgbToRgbConverter, ExpandsPalettes) {
  for (EPixelFormat dst : {PFMT_BGRA32, PFMT_RGB24}) {
    TTestPicture src(PFMT_PAL8, 6, 2), ours(dst, 6, 2), sws(dst, 6, 2);
    // Noise covers plane 1 too, so the palette entries are as random as the indices, and both
    // converters read the same ones.
    src.Noise(5);
    TRGBtoRGBConverter converter(PFMT_PAL8, dst);
    ASSERT_TRUE(converter.Ready());
    converter.Convert(*src, *ours, 0, 2);
    const AVPixelFormat ff = dst == PFMT_BGRA32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB24;
    SwsContext* ctx =
        sws_getContext(6, 2, AV_PIX_FMT_PAL8, 6, 2, ff, SWS_BITEXACT | SWS_POINT, nullptr, nullptr, nullptr);
    sws_scale(ctx, (*src).data, (*src).linesize, 0, 2, (*sws).data, (*sws).linesize);
    sws_freeContext(ctx);
    for (int32_t line = 0; line < 2; ++line) {
      EXPECT_TRUE(std::equal(ours.Line(0, line), ours.Line(0, line) + ours.PlaneBytes(0), sws.Line(0, line)))
          << PixelFormatRow(dst).name;
    }
  }
}

TEST(RgbToRgbConverter, IsNotReadyWithoutARoutine) {
  const std::pair<EPixelFormat, EPixelFormat> pairs[] = {
      {PFMT_RGB565BE, PFMT_RGB24},  {PFMT_RGB8, PFMT_RGB24},     {PFMT_RGB48LE, PFMT_RGB24},
      {PFMT_RGB555LE, PFMT_RGB24},  {PFMT_RGB24, PFMT_RGB565BE}, {PFMT_PAL8, PFMT_RGB565LE},
      {PFMT_RGB24, PFMT_DXVA2_VLD},
  };
  for (const auto& [src, dst] : pairs) {
    EXPECT_TRUE(TRGBtoRGBConverter::CanConvert(src, dst));
    EXPECT_FALSE(TRGBtoRGBConverter(src, dst).Ready())
        << PixelFormatRow(src).name << " -> " << PixelFormatRow(dst).name;
  }
  // A format converted to itself is ready even where, as the first pair above shows, it has no
  // routine to RGB24.
  EXPECT_TRUE(TRGBtoRGBConverter(PFMT_RGB565BE, PFMT_RGB565BE).Ready());
}

}  // namespace
