// The pixel-format table against FFmpeg's own descriptors: chroma shifts, planes, depth,
// stored bits, byte order and alpha of every row that has an FFmpeg twin.
#include <gtest/gtest.h>

#include <string_view>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "picture/core/Picture.h"

namespace {

TEST(PixelFormatTableTest, RowsAgreeWithFFmpegDescriptors) {
  int twins = 0;
  for (int f = 1; f < PFMT_COUNT; ++f) {
    const TPixelFormatInformation& r = PixelFormatTable[f];
    if (r.ff_pixfmt < 0) continue;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(r.ff_pixfmt));
    ASSERT_NE(d, nullptr) << r.name;
    ++twins;
    SCOPED_TRACE(r.name);
    if (r.pixel_type == PT_HW) {
      EXPECT_TRUE(d->flags & AV_PIX_FMT_FLAG_HWACCEL);
      continue;
    }
    EXPECT_EQ(r.x_chroma_shift, d->log2_chroma_w);
    EXPECT_EQ(r.y_chroma_shift, d->log2_chroma_h);
    // FFmpeg counts a palette as no plane of its own.
    EXPECT_EQ(r.nb_planes, av_pix_fmt_count_planes(AVPixelFormat(r.ff_pixfmt)) + (r.pixel_type == PT_PALETTE));
    int depth = 0;
    for (int c = 0; c < d->nb_components; ++c) depth = std::max(depth, d->comp[c].depth);
    EXPECT_EQ(r.cbits, depth);
    EXPECT_EQ(r.bpp, av_get_padded_bits_per_pixel(d));
    EXPECT_EQ(std::string_view(r.name).ends_with("BE"), bool(d->flags & AV_PIX_FMT_FLAG_BE));
    // In-pixel alpha where FFmpeg has an alpha component. Grey with alpha keeps the row's
    // separate alpha plane index, so it has none until one is added; a palette's alpha is
    // in its entries, not a plane of the picture.
    if (f != PFMT_Y400A && r.pixel_type != PT_PALETTE) {
      TQelPictureBase p{};
      ASSERT_TRUE(AllocPicture(p, 4, 4, EPixelFormat(f), false, false));
      EXPECT_EQ(PictureHasAlpha(p), bool(d->flags & AV_PIX_FMT_FLAG_ALPHA));
      FreePicture(p);
    }
  }
  EXPECT_GT(twins, 55);
}

TEST(PixelFormatTableTest, FFmpegFormatsMapToTheirRows) {
  for (int f = 1; f < PFMT_COUNT; ++f) {
    if (PixelFormatTable[f].ff_pixfmt >= 0) {
      EXPECT_EQ(FFmpegPixelFormatMap(PixelFormatTable[f].ff_pixfmt), f);
    }
  }
  const struct {
    int ff;
    EPixelFormat want;
  } cases[] = {{AV_PIX_FMT_YUVA420P, PFMT_YUV420P}, {AV_PIX_FMT_NONE, PFMT_UNKNOWN}, {AV_PIX_FMT_VAAPI, PFMT_UNKNOWN},
               {AV_PIX_FMT_VDPAU, PFMT_UNKNOWN},    {AV_PIX_FMT_NB, PFMT_UNKNOWN},   {123456, PFMT_UNKNOWN},
               {AV_PIX_FMT_NV12, PFMT_NV12},        {AV_PIX_FMT_BGRA, PFMT_BGRA32}};
  for (const auto& c : cases) EXPECT_EQ(FFmpegPixelFormatMap(c.ff), c.want) << c.ff;
}

TEST(PixelFormatTableTest, RowOfAValueOutsideTheEnumerationIsTheUnknownRow) {
  EXPECT_EQ(&PixelFormatRow(EPixelFormat(PFMT_COUNT)), &PixelFormatTable[PFMT_UNKNOWN]);
  EXPECT_EQ(&PixelFormatRow(EPixelFormat(-1)), &PixelFormatTable[PFMT_UNKNOWN]);
  TQelPictureBase p{};
  p.pixel_format = EPixelFormat(200);
  EXPECT_EQ(PictureFFmpegFormat(p), -1);
}

}  // namespace
