// Plane sizes and strides of AllocPicture, that FFmpeg's own frames of every shared format
// fit into them, and that FreePicture frees exactly what was allocated.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "picture/core/tests/TestPicture.h"

namespace {

TEST(AllocPictureTest, SizesAndStrides) {
  const struct {
    EPixelFormat format;
    int w, h;
    bool exact;
    int linesize[3];
    int bufferSize;
  } cases[] = {
      {PFMT_YUV420P, 720, 576, false, {720, 368, 368}, 720 * 576 + 2 * 368 * 288},
      {PFMT_GRAY8, 100, 10, true, {100}, 100 * 10},
      {PFMT_RGB24, 100, 10, true, {300}, 300 * 10},
      {PFMT_GRAY8, 100, 10, false, {112}, 112 * 10},
      {PFMT_RGB24, 100, 10, false, {304}, 304 * 10},
      {PFMT_YUYV422, 101, 51, false, {208}, 208 * 52},
      {PFMT_PAL8, 10, 10, false, {16, 1024}, 160 + 1024},
      // Two bytes a sample for the deeper planar formats.
      {PFMT_YUV420P10LE, 720, 576, false, {1440, 720, 720}, 1440 * 576 + 2 * 720 * 288},
      {PFMT_YUV422P16BE, 64, 2, true, {128, 64, 64}, 128 * 2 + 2 * 64 * 2},
      // Odd exact widths keep room for the last chroma sample; NV12's stride is its whole line.
      {PFMT_YUV420P, 101, 3, true, {101, 51, 51}, 101 * 4 + 2 * 51 * 2},
      {PFMT_NV12, 720, 576, false, {720, 736}, 720 * 576 + 736 * 288},
      // 1- and 4-bit lines round up to whole bytes.
      {PFMT_MONOBLACK, 10, 4, true, {2}, 2 * 4},
      {PFMT_RGB4, 5, 2, true, {3}, 3 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PixelFormatTable[c.format].name);
    TPicture p;
    ASSERT_TRUE(AllocPicture(p, c.w, c.h, c.format, false, c.exact));
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    EXPECT_TRUE(p.own_buffer);
    EXPECT_EQ(p.buffer_size, c.bufferSize);
    for (int i = 0; i < 3 && c.linesize[i]; ++i) EXPECT_EQ(p.linesize[i], c.linesize[i]) << i;
  }
  TPicture pal;
  ASSERT_TRUE(AllocPicture(pal, 10, 10, PFMT_PAL8, false, false));
  EXPECT_EQ(pal.data[1], pal.data[0] + 160);
}

TEST(AllocPictureTest, AlphaPlaneOnlyWhereAlphaLivesApart) {
  TPicture argb, yuv, exact;
  ASSERT_TRUE(AllocPicture(argb, 10, 10, PFMT_ARGB32, true, false));
  EXPECT_EQ(argb.data[3], nullptr);
  EXPECT_TRUE(PictureHasAlpha(argb));
  ASSERT_TRUE(AllocPicture(yuv, 100, 10, PFMT_YUV420P, true, true));
  ASSERT_NE(yuv.data[3], nullptr);
  EXPECT_EQ(yuv.linesize[3], 112);  // rounded even with exact width
  EXPECT_TRUE(PictureHasAlpha(yuv));
  EXPECT_EQ(yuv.buffer_size, 100 * 10 + 2 * 50 * 5);  // without the alpha plane
}

TEST(AllocPictureTest, NothingToAllocateOrNothingPossible) {
  TQelPictureBase p{};
  p.main_alpha = 77;
  EXPECT_TRUE(AllocPicture(p, 10, 10, PFMT_UNKNOWN, false, false));
  EXPECT_EQ(p.main_alpha, 77);  // untouched
  EXPECT_EQ(p.data[0], nullptr);
  EXPECT_TRUE(AllocPicture(p, 0, 10, PFMT_RGB24, false, false));
  EXPECT_EQ(p.pixel_format, PFMT_RGB24);
  EXPECT_EQ(p.data[0], nullptr);
  EXPECT_FALSE(AllocPicture(p, -4, 10, PFMT_RGB24, false, false));
  EXPECT_EQ(p.data[0], nullptr);
  // No planes for hardware surfaces; too large for one block.
  EXPECT_FALSE(AllocPicture(p, 10, 10, PFMT_DXVA2_VLD, false, false));
  EXPECT_EQ(p.data[0], nullptr);
  EXPECT_FALSE(AllocPicture(p, 70000, 70000, PFMT_ARGB64LE, true, false));
  EXPECT_EQ(p.data[0], nullptr);
  FreePicture(p);  // safe after a failure
  EXPECT_FALSE(p.own_buffer);
}

TEST(AllocPictureTest, EveryFormatAllocatesAlignedAndFreesOnce) {
  for (int f = 1; f < PFMT_COUNT; ++f) {
    if (PixelFormatTable[f].pixel_type == PT_HW) continue;
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(PixelFormatTable[f].name);
      TQelPictureBase p{};
      p.blend_mode = BM_ALPHAOVER;
      ASSERT_TRUE(AllocPicture(p, 33, 17, EPixelFormat(f), alpha, false));
      for (int i = 0; i < 4; ++i)
        if (p.data[i]) {
          EXPECT_EQ(reinterpret_cast<uintptr_t>(p.data[i]) % 16, 0u) << i;
          EXPECT_EQ(p.linesize[i] % 16, 0) << i;
        }
      FreePicture(p);  // the sanitizer build catches a double or wrong free
      EXPECT_EQ(p.data[0], nullptr);
      EXPECT_EQ(p.pixel_format, f);  // ready to be allocated again
      EXPECT_EQ(p.blend_mode, BM_ALPHAOVER);
      EXPECT_EQ(p.buffer_size, 0);
    }
  }
}

TEST(AllocPictureTest, FreeingAViewOnlyClearsIt) {
  TPicture owner;
  ASSERT_TRUE(AllocPicture(owner, 16, 16, PFMT_YUV420P, true, false));
  TQelPictureBase view = owner;
  view.own_buffer = false;
  FreePicture(view);
  EXPECT_EQ(view.data[0], nullptr);
  EXPECT_NE(owner.data[0], nullptr);
}

// FFmpeg's least linesizes and rows for a frame of each format fit into our planes.
TEST(AllocPictureTest, FFmpegFramesFitIntoThePlanes) {
  for (int f = 1; f < PFMT_COUNT; ++f) {
    const TPixelFormatInformation& r = PixelFormatTable[f];
    if (r.ff_pixfmt < 0 || r.pixel_type == PT_HW) continue;
    for (auto [w, h] : {std::pair{101, 51}, {720, 576}, {1, 1}}) {
      for (bool exact : {false, true}) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(w) + "x" + std::to_string(h));
        TPicture p;
        ASSERT_TRUE(AllocPicture(p, w, h, EPixelFormat(f), false, exact));
        int lines[4];
        ASSERT_GE(av_image_fill_linesizes(lines, AVPixelFormat(r.ff_pixfmt), w), 0);
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(r.ff_pixfmt));
        const uint8_t* end = p.data[0] + p.buffer_size;
        for (int i = 0; i < 4 && lines[i]; ++i) {
          if (r.pixel_type == PT_PALETTE && i == 1) continue;  // the palette, not lines
          const int rows = i == 1 || i == 2 ? -((-h) >> d->log2_chroma_h) : h;
          EXPECT_GE(p.linesize[i], lines[i]) << "plane " << i;
          EXPECT_LE(p.data[i] + ptrdiff_t(rows - 1) * p.linesize[i] + lines[i], end) << "plane " << i;
        }
      }
    }
  }
}

}  // namespace
