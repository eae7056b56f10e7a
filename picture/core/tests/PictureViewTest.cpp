// Addressing samples and narrowing views: plane pointers move by whole samples of their plane.
#include <gtest/gtest.h>

#include "picture/core/tests/TestPicture.h"

namespace {

ptrdiff_t Moved(const TQelPictureBase& view, const TQelPictureBase& owner, int plane) {
  return view.data[plane] - owner.data[plane];
}

TEST(PictureViewTest, CropMovesEachPlaneToTheCorner) {
  const struct {
    EPixelFormat format;
    ptrdiff_t luma, chroma;  // byte offsets of the corner (10, 20)
  } cases[] = {
      {PFMT_YUV420P, 20 * 720 + 10, 10 * 368 + 5},
      {PFMT_YUV420P16LE, 20 * 1440 + 20, 10 * 720 + 10},
      {PFMT_YUV420P10BE, 20 * 1440 + 20, 10 * 720 + 10},
      // Both chroma components of a sample sit side by side.
      {PFMT_NV12, 20 * 720 + 10, 10 * 736 + 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PixelFormatTable[c.format].name);
    TPicture owner;
    ASSERT_TRUE(AllocPicture(owner, 720, 576, c.format, false, false));
    TQelPictureBase view = owner;
    view.own_buffer = false;
    CropPicture(view, {10, 20, 110, 70});
    EXPECT_EQ(Moved(view, owner, 0), c.luma);
    EXPECT_EQ(Moved(view, owner, 1), c.chroma);
    if (owner.data[2]) {
      EXPECT_EQ(Moved(view, owner, 2), c.chroma);
    }
    EXPECT_EQ(view.width, 100);
    EXPECT_EQ(view.height, 50);
  }
}

TEST(PictureViewTest, CropClipsToThePicture) {
  TPicture owner;
  ASSERT_TRUE(AllocPicture(owner, 64, 32, PFMT_RGB24, true, false));
  TQelPictureBase view = owner;
  CropPicture(view, {-5, 30, 10, 90});
  EXPECT_EQ((std::pair{view.width, view.height}), (std::pair{10, 2}));
  EXPECT_EQ(Moved(view, owner, 0), 30 * owner.linesize[0]);
  // The separate alpha plane moves with the pixels.
  EXPECT_EQ(Moved(view, owner, 3), 30 * owner.linesize[3]);
  view = owner;
  CropPicture(view, {100, 100, 200, 200});
  EXPECT_EQ((std::pair{view.width, view.height}), (std::pair{0, 0}));
  EXPECT_EQ(view.data[0], owner.data[0]);
}

TEST(PictureViewTest, PixelAddresses) {
  TPicture rgb, pal, yuv;
  ASSERT_TRUE(AllocPicture(rgb, 40, 8, PFMT_BGR24, false, false));
  EXPECT_EQ(PicturePixelPtr(rgb, 0, 3, 2), rgb.data[0] + 2 * ptrdiff_t{rgb.linesize[0]} + 9);
  EXPECT_EQ(PicturePixelPtr(rgb, 4, 3, 2), PicturePixelPtr(rgb, 0, 3, 2));  // plane modulo 4
  EXPECT_EQ(PicturePixelPtr(rgb, 1, 3, 2), nullptr);
  ASSERT_TRUE(AllocPicture(pal, 40, 8, PFMT_PAL4, false, false));
  EXPECT_EQ(PicturePixelPtr(pal, 0, 5, 1), pal.data[0] + pal.linesize[0] + 2);
  ASSERT_TRUE(AllocPicture(yuv, 40, 8, PFMT_YUV411P, true, false));
  EXPECT_EQ(PicturePixelPtr(yuv, 2, 9, 3), yuv.data[2] + 3 * ptrdiff_t{yuv.linesize[2]} + 2);
  EXPECT_EQ(PicturePixelPtr(yuv, 3, 9, 3), yuv.data[3] + 3 * ptrdiff_t{yuv.linesize[3]} + 9);
  EXPECT_EQ(ChromaRect(yuv, {5, 3, 17, 8}), (TRect{1, 3, 4, 8}));
  EXPECT_EQ(PictureRect(yuv), (TRect{0, 0, 40, 8}));
}

TEST(PictureViewTest, AlphaOnlyWhereThePictureCarriesIt) {
  const struct {
    EPixelFormat format;
    bool withAlpha, want;
  } cases[] = {
      {PFMT_BGRA32, false, true},   {PFMT_AYUV, false, true},   {PFMT_ARGB64LE, false, true},
      {PFMT_BGR48LE, false, false}, {PFMT_PAL8, false, false},  {PFMT_RGB444LE, false, false},
      {PFMT_YUV420P, false, false}, {PFMT_YUV420P, true, true}, {PFMT_RGB24, true, true},
  };
  for (const auto& c : cases) {
    TPicture p;
    ASSERT_TRUE(AllocPicture(p, 8, 8, c.format, c.withAlpha, false));
    EXPECT_EQ(PictureHasAlpha(p), c.want) << PixelFormatTable[c.format].name << " " << c.withAlpha;
  }
}

}  // namespace
