/*
 * Checks conversion of YUV layouts to planar 4:2:0 in two ways: noise pictures are compared plane
 * by plane with libyuv's output, and tiny pictures with hand-set samples pin down rounding, range
 * mapping and alpha. A last test covers sources that CanConvert accepts but that have no routine,
 * for which Ready must be false.
 */
#include "picture/convert/YuvToYuvConverter.h"
#include "picture/convert/tests/PictureFixture.h"

#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstdlib>

namespace {

// Gives the largest byte difference in one plane. The extent comes from the first picture, so the
// second must have a plane at least as large. Bytes widen to int before the subtraction, so it
// cannot wrap.
int MaxPlaneDifference(const TTestPicture& a, const TTestPicture& b, int plane) {
  int worst = 0;
  for (int32_t line = 0; line < a.PlaneLines(plane); ++line) {
    for (int32_t x = 0; x < a.PlaneBytes(plane); ++x) {
      worst = std::max(worst, std::abs(a.At(plane, x, line) - b.At(plane, x, line)));
    }
  }
  return worst;
}

// libyuv's merges round their averages up where ours round down: at most 1 apart.
TEST(YuvToYuvConverter, AgreesWithLibyuv) {
  constexpr int32_t w = 38, h = 10;
  struct TCase {
    EPixelFormat src;
    int maxDifference;
  };
  // NV12 and 4:2:0 sources only have their chroma moved, so they must match exactly. The others
  // average chroma: for 10 and 11 libyuv gives 11 and ours 10.
  for (const TCase& c : {TCase{PFMT_NV12, 0}, TCase{PFMT_YUYV422, 1}, TCase{PFMT_UYVY422, 1}, TCase{PFMT_YUV422P, 1},
                         TCase{PFMT_YUV444P, 1}, TCase{PFMT_YUV420P, 0}}) {
    SCOPED_TRACE(PixelFormatRow(c.src).name);
    TTestPicture src(c.src, w, h), ours(PFMT_YUV420P, w, h), yuv(PFMT_YUV420P, w, h);
    src.Noise(21);
    TYUVtoYUVConverter converter(c.src, PFMT_YUV420P);
    ASSERT_TRUE(converter.Ready());
    converter.Convert(*src, *ours, 0, h);
    const TQelPictureBase& s = *src;
    // The reference is const, but the plane pointers in it still lead to writable bytes, and
    // libyuv fills the picture through them.
    const TQelPictureBase& d = *yuv;
    switch (c.src) {
      case PFMT_NV12:
        libyuv::NV12ToI420(s.data[0], s.linesize[0], s.data[1], s.linesize[1], d.data[0], d.linesize[0], d.data[1],
                           d.linesize[1], d.data[2], d.linesize[2], w, h);
        break;
      case PFMT_YUYV422:
        libyuv::YUY2ToI420(s.data[0], s.linesize[0], d.data[0], d.linesize[0], d.data[1], d.linesize[1], d.data[2],
                           d.linesize[2], w, h);
        break;
      case PFMT_UYVY422:
        libyuv::UYVYToI420(s.data[0], s.linesize[0], d.data[0], d.linesize[0], d.data[1], d.linesize[1], d.data[2],
                           d.linesize[2], w, h);
        break;
      case PFMT_YUV422P:
        libyuv::I422ToI420(s.data[0], s.linesize[0], s.data[1], s.linesize[1], s.data[2], s.linesize[2], d.data[0],
                           d.linesize[0], d.data[1], d.linesize[1], d.data[2], d.linesize[2], w, h);
        break;
      case PFMT_YUV444P:
        libyuv::I444ToI420(s.data[0], s.linesize[0], s.data[1], s.linesize[1], s.data[2], s.linesize[2], d.data[0],
                           d.linesize[0], d.data[1], d.linesize[1], d.data[2], d.linesize[2], w, h);
        break;
      // Only the 4:2:0 source gets here; a new entry in the list above needs its own case or it
      // would be copied as 4:2:0.
      default:
        libyuv::I420Copy(s.data[0], s.linesize[0], s.data[1], s.linesize[1], s.data[2], s.linesize[2], d.data[0],
                         d.linesize[0], d.data[1], d.linesize[1], d.data[2], d.linesize[2], w, h);
        break;
    }
    for (int plane = 0; plane < 3; ++plane) {
      // Luma is never averaged, so plane 0 allows no difference whatever the source.
      EXPECT_LE(MaxPlaneDifference(ours, yuv, plane), plane == 0 ? 0 : c.maxDifference) << "plane " << plane;
    }
  }
}

TEST(YuvToYuvConverter, AveragesAndRemaps) {
  TTestPicture s444(PFMT_YUV444P, 2, 2), out(PFMT_YUV420P, 2, 2);
  // The four chroma samples merge into one: 46 / 4 = 11.5, which rounds down to 11.
  s444.At(1, 0, 0) = 10, s444.At(1, 1, 0) = 11, s444.At(1, 0, 1) = 12, s444.At(1, 1, 1) = 13;
  TYUVtoYUVConverter(PFMT_YUV444P, PFMT_YUV420P).Convert(*s444, *out, 0, 2);
  EXPECT_EQ(out.At(1, 0, 0), 11);

  TTestPicture full(PFMT_YUVJ420P, 2, 2, true), limited(PFMT_YUV420P, 2, 2, true);
  // Full range shrinks to limited: luma 255 becomes 219 + 16 = 235, and chroma 255 becomes 127 *
  // 224 / 255 + 128 = 239, cut toward 128. Alpha is not a level to remap, so 77 must stay 77; the
  // luma mapping would make it 82.
  full.At(0, 0, 0) = 0, full.At(0, 1, 0) = 255, full.At(1, 0, 0) = 255, full.At(2, 0, 0) = 0;
  full.At(3, 1, 1) = 77;
  TYUVtoYUVConverter(PFMT_YUVJ420P, PFMT_YUV420P).Convert(*full, *limited, 0, 2);
  EXPECT_EQ(limited.At(0, 0, 0), 16);
  EXPECT_EQ(limited.At(0, 1, 0), 235);
  EXPECT_EQ(limited.At(1, 0, 0), 239);
  EXPECT_EQ(limited.At(2, 0, 0), 16);
  EXPECT_EQ(limited.At(3, 1, 1), 77);

  TTestPicture noAlpha(PFMT_YUV410P, 4, 4), withAlpha(PFMT_YUV420P, 4, 4, true);
  noAlpha.At(1, 0, 0) = 99;
  TYUVtoYUVConverter(PFMT_YUV410P, PFMT_YUV420P).Convert(*noAlpha, *withAlpha, 0, 4);
  // The source has no alpha plane but the destination does, so it is filled as opaque.
  EXPECT_EQ(withAlpha.At(3, 3, 3), 255);
  // One 4:1:0 chroma sample covers 4x4 pixels, so it must be repeated in all four samples of the
  // 2x2 chroma plane.
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(withAlpha.At(1, i % 2, i / 2), 99);
  }
}

TEST(YuvToYuvConverter, IsNotReadyWithoutARoutine) {
  // Near relatives do have routines: NV12 and YUV444P are asserted ready above, while NV21 and the
  // full-range YUVJ444P are not.
  for (EPixelFormat src : {PFMT_NV21, PFMT_YUVJ444P, PFMT_UYYVYY411, PFMT_AYUV, PFMT_YUV420P16LE}) {
    EXPECT_TRUE(TYUVtoYUVConverter::CanConvert(src, PFMT_YUV420P));
    EXPECT_FALSE(TYUVtoYUVConverter(src, PFMT_YUV420P).Ready()) << PixelFormatRow(src).name;
  }
}

}  // namespace
