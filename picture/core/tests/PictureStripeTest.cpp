// Moving stripes of lines between pictures: full-range levels into limited range, and plain
// copies clipped to the narrower picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "picture/core/LevelTables.h"
#include "picture/core/PictureStripe.h"
#include "picture/core/tests/TestPicture.h"

namespace {

TEST(PictureStripeTest, LevelTables) {
  const auto& luma = FullToLimitedLuma();
  const auto& chroma = FullToLimitedChroma();
  EXPECT_EQ((TBytes{luma[0], luma[128], luma[255]}), (TBytes{16, 126, 235}));
  EXPECT_EQ((TBytes{chroma[0], chroma[1], chroma[128], chroma[255]}), (TBytes{16, 17, 128, 239}));
  for (int i = 1; i < 256; ++i) {
    EXPECT_GE(luma[i], luma[i - 1]);
    EXPECT_GE(chroma[i], chroma[i - 1]);
    // i * 219 / 255 rounded (it never ends in a half) + 16, and toward 128 for chroma.
    EXPECT_EQ(luma[i], std::lround(i * 219.0 / 255) + 16) << i;
    EXPECT_EQ(chroma[i], int((i - 128) * 224.0 / 255) + 128) << i;
  }
}

TEST(PictureStripeTest, PlanarRemapConvertsTheStripesLines) {
  TPicture src(8, 12, PFMT_YUV420P), dst(8, 12, PFMT_YUV420P, true);
  for (int y = 0; y < 12; ++y) src.SetLine(0, y, {0, 255, 0, 255, 128, 128, 0, 255});
  for (int y = 0; y < 6; ++y) src.SetLine(1, y, {0, 128, 255, 0}), src.SetLine(2, y, {255, 255, 0, 0});
  ASSERT_TRUE(RemapPictureLevels(src, dst, 2, 5));
  for (int y = 0; y < 12; ++y) {
    const bool in = y >= 2 && y < 7;
    EXPECT_EQ(dst.Line(0, y, 8), in ? (TBytes{16, 235, 16, 235, 126, 126, 16, 235}) : TBytes(8, 0)) << y;
    // No source alpha: the stripe's alpha lines become opaque.
    EXPECT_EQ(dst.Line(3, y, 8), TBytes(8, in ? 255 : 0)) << y;
  }
  // Five lines from line 2: chroma lines 1 and 2.
  for (int y = 0; y < 6; ++y) {
    const bool in = y == 1 || y == 2;
    EXPECT_EQ(dst.Line(1, y, 4), in ? (TBytes{16, 128, 239, 16}) : TBytes(4, 0)) << y;
    EXPECT_EQ(dst.Line(2, y, 4), in ? (TBytes{239, 239, 16, 16}) : TBytes(4, 0)) << y;
  }
}

TEST(PictureStripeTest, LastStripeOfAnOddHeightTakesTheLastChromaLine) {
  TPicture src(4, 5, PFMT_YUV420P), dst(4, 5, PFMT_YUV420P);
  for (int y = 0; y < 3; ++y) src.SetLine(1, y, TBytes(2, 255));
  ASSERT_TRUE(RemapPictureLevels(src, dst, 0, 4));
  ASSERT_TRUE(RemapPictureLevels(src, dst, 4, 1));
  for (int y = 0; y < 3; ++y) EXPECT_EQ(dst.Line(1, y, 2), TBytes(2, 239)) << y;
}

TEST(PictureStripeTest, PackedRemapFollowsEachLayout) {
  const struct {
    EPixelFormat format;
    int width;
    TBytes in, out;
  } cases[] = {
      // A 5-pixel line converts 2 groups and leaves the rest.
      {PFMT_UYVY422, 5, {0, 255, 0, 255, 0, 255, 0, 255, 0, 255}, {16, 235, 16, 235, 16, 235, 16, 235, 0, 255}},
      {PFMT_YUYV422, 2, {0, 255, 0, 255}, {16, 239, 16, 239}},
      {PFMT_UYYVYY411, 4, {255, 0, 0, 255, 255, 255}, {239, 16, 16, 239, 235, 235}},
      // V U Y A.
      {PFMT_AYUV, 2, {0, 255, 0, 77, 255, 0, 255, 1}, {16, 239, 16, 77, 239, 16, 235, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PixelFormatTable[c.format].name);
    TPicture src(c.width, 2, c.format), dst(c.width, 2, c.format);
    src.SetLine(0, 1, c.in);
    dst.SetLine(0, 1, c.in);
    ASSERT_TRUE(RemapPictureLevels(src, dst, 1, 1));
    EXPECT_EQ(dst.Line(0, 1, int(c.out.size())), c.out);
    EXPECT_EQ(dst.Line(0, 0, int(c.out.size())), TBytes(c.out.size(), 0));
  }
}

TEST(PictureStripeTest, RemapRefusesWhatItCannotMap) {
  for (EPixelFormat f : {PFMT_RGB24, PFMT_PAL8, PFMT_GRAY8, PFMT_YUV420P16LE}) {
    TPicture src(4, 2, f), dst(4, 2, f);
    std::fill_n(src.data[0], src.buffer_size, 255);
    EXPECT_FALSE(RemapPictureLevels(src, dst, 0, 2)) << PixelFormatTable[f].name;
    EXPECT_EQ(dst.Line(0, 0, 4), TBytes(4, 0));
  }
  TPicture a(4, 2, PFMT_YUV420P), b(4, 2, PFMT_YUV444P);
  EXPECT_FALSE(RemapPictureLevels(a, b, 0, 2));
}

TEST(PictureStripeTest, CopyClipsToTheNarrowerPicture) {
  TPicture src(640, 4, PFMT_YUV422P), dst(600, 4, PFMT_YUV422P);
  std::fill_n(src.data[0], src.buffer_size, 7);
  ASSERT_TRUE(CopyPictureStripe(src, dst, 1, 2));
  for (int y = 0; y < 4; ++y) {
    const bool in = y == 1 || y == 2;
    EXPECT_EQ(dst.Line(0, y, 600), TBytes(600, in ? 7 : 0)) << y;
    EXPECT_EQ(dst.Line(1, y, 300), TBytes(300, in ? 7 : 0)) << y;
    EXPECT_EQ(dst.Line(2, y, 300), TBytes(300, in ? 7 : 0)) << y;
    EXPECT_EQ(dst.Line(0, y, dst.linesize[0])[600], 0);  // nothing past the narrower width
  }
  TPicture other(600, 4, PFMT_YUV420P);
  EXPECT_FALSE(CopyPictureStripe(src, other, 0, 4));
}

TEST(PictureStripeTest, CopyTakesWholeBytesOfEachPlane) {
  // A separate alpha plane of a packed picture holds one byte a pixel, not the pixel's three.
  TPicture src(5, 2, PFMT_RGB24, true), dst(5, 2, PFMT_RGB24, true);
  std::fill_n(src.data[0], src.buffer_size, 9);
  std::fill_n(src.data[3], src.linesize[3] * 2, 200);
  ASSERT_TRUE(CopyPictureStripe(src, dst, 0, 2));
  EXPECT_EQ(dst.Line(0, 1, 15), TBytes(15, 9));
  EXPECT_EQ(dst.Line(3, 1, 5), TBytes(5, 200));
  EXPECT_EQ(dst.Line(3, 1, 6)[5], 0);
  // 1-bit lines end inside their last byte; NV12's chroma line holds both components.
  TPicture mono(12, 2, PFMT_MONOBLACK), monoDst(12, 2, PFMT_MONOBLACK);
  std::fill_n(mono.data[0], mono.buffer_size, 0xFF);
  ASSERT_TRUE(CopyPictureStripe(mono, monoDst, 0, 2));
  EXPECT_EQ(monoDst.Line(0, 0, 3), (TBytes{0xFF, 0xFF, 0}));
  TPicture nv(6, 2, PFMT_NV12), nvDst(6, 2, PFMT_NV12);
  std::fill_n(nv.data[0], nv.buffer_size, 3);
  ASSERT_TRUE(CopyPictureStripe(nv, nvDst, 0, 2));
  EXPECT_EQ(nvDst.Line(1, 0, 7), (TBytes{3, 3, 3, 3, 3, 3, 0}));
}

TEST(PictureStripeTest, StripesOutsideThePicturesAreClipped) {
  TPicture src(4, 4, PFMT_GRAY8), dst(4, 2, PFMT_GRAY8);
  std::fill_n(src.data[0], src.buffer_size, 1);
  EXPECT_TRUE(CopyPictureStripe(src, dst, -1, 10));
  EXPECT_EQ(dst.Line(0, 1, 4), TBytes(4, 1));
  EXPECT_TRUE(CopyPictureStripe(src, dst, 3, 5));  // nothing left inside both
  TPicture yuv(4, 4, PFMT_YUV420P), small(4, 2, PFMT_YUV420P);
  EXPECT_TRUE(RemapPictureLevels(yuv, small, 0, 100));
}

}  // namespace
