// The resample context: moves, slicing, clipping, ranges, blend modes, stride changes, and
// bytes that do not depend on the slice count.
#include <gtest/gtest.h>

#include <cmath>

#include "picture/scale/tests/ScaleFixture.h"
#include "picture/scale/QelKernels.h"
#include "picture/scale/ResamplerContext.h"

namespace {

TRect Whole(const TTestPicture& p) { return PictureRect(*p); }

TEST(ResamplerContext, EqualRectanglesCopyExactlyWithoutKernel) {
  // The formats cover planar, packed, semi-planar and shared-chroma layouts. The odd size 37x21
  // makes the chroma planes round up.
  for (EPixelFormat f : {PFMT_YUV420P, PFMT_BGRA32, PFMT_RGB24, PFMT_NV12, PFMT_YUYV422}) {
    TTestPicture src(f, 37, 21), dst(f, 37, 21);
    src.Noise(3);
    TResampler_Context ctx(Whole(src), Whole(dst));
    EXPECT_TRUE(ctx.NoScaling());
    EXPECT_FALSE(ctx.HasKernel());
    ctx.Scale(*src, *dst);
    // The constructor sees only rectangles. Format and strides arrive with the pictures, so this
    // is asked after Scale.
    ASSERT_TRUE(ctx.Initialized()) << f;
    EXPECT_EQ(PictureBytes(src), PictureBytes(dst)) << f;
  }
}

// The count follows the destination height, limited by the pool's 8 threads and by 120 lines to a
// slice. So 200 lines stay whole and 960 give 8 slices.
TEST(ResamplerContext, SliceCountsFollowThePoolAndKeep120Lines) {
  TTaskPool pool(8);
  struct TCase {
    int height, slices, first;
  } cases[] = {{200, 1, 200}, {960, 8, 120}, {961, 8, 120}, {250, 2, 126}};
  for (auto c : cases) {
    TTestPicture src(PFMT_YUV420P, 64, 100), dst(PFMT_YUV420P, 32, c.height);
    TResampler_Context ctx(Whole(src), Whole(dst));
    ctx.SetTaskPool(pool);
    ctx.Scale(*src, *dst);
    ASSERT_TRUE(ctx.Initialized());
    const auto& s = ctx.Slices();
    ASSERT_EQ(int(s.size()), c.slices) << c.height;
    // Slice heights are kept even for the chroma lines: 250 lines would halve to 125, so they
    // split into 126 and 124.
    EXPECT_EQ(s[0].line_count, c.first);
    int lines = 0, chroma = 0;
    for (const auto& b : s) {
      // An even start lets a slice own whole chroma lines, so no two threads write the same one.
      EXPECT_EQ(b.start_line % 2, 0);
      EXPECT_EQ(b.ss_start_line, b.start_line / 2);
      lines += b.line_count, chroma += b.ss_line_count;
    }
    EXPECT_EQ(lines, c.height);
    // For 961 lines this is 481: the odd last luma line still needs a chroma line of its own.
    EXPECT_EQ(chroma, (c.height + 1) / 2);  // the last slice has its chroma lines too
  }
}

// Lanczos takes several source lines for each output line, so slices need source lines beyond
// their own share. With 999 lines the three pools give 1, 2 and 8 slices, and none may show in the
// result.
TEST(ResamplerContext, SliceCountDoesNotChangeTheBytes) {
  TTaskPool one(1), two(2), eight(8);
  for (EPixelFormat f : {PFMT_YUV420P, PFMT_BGRA32, PFMT_RGB24, PFMT_RGB555LE, PFMT_UYVY422}) {
    TTestPicture src(f, 301, 389);
    SmoothFill(src, 1);
    std::vector<uint8_t> first;
    for (TTaskPool* pool : {&one, &two, &eight}) {
      TTestPicture dst(f, 203, 999);
      TQelLanczosKernel k;
      TResampler_Context ctx(Whole(src), Whole(dst), &k);
      ctx.SetTaskPool(*pool);
      ctx.Scale(*src, *dst);
      ASSERT_TRUE(ctx.Initialized()) << f;
      if (first.empty()) {
        first = PictureBytes(dst);
      } else {
        EXPECT_EQ(PictureBytes(dst), first) << f << " with " << ctx.Slices().size() << " slices";
      }
    }
  }
}

TEST(ResamplerContext, YuvDestinationStaysInVideoRange) {
  TTestPicture src(PFMT_YUV420P, 64, 64), dst(PFMT_YUV420P, 150, 111);
  // Cells of 0 and 255, two bytes wide, lie outside the video range and also make the kernel
  // overshoot at each edge.
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < src.PlaneLines(p); ++y)
      for (int x = 0; x < src.PlaneBytes(p); ++x) src.At(p, x, y) = ((x / 2 + y) & 1) ? 255 : 0;
  TQelLanczosKernel k;
  TResampler_Context ctx(Whole(src), Whole(dst), &k);
  ctx.Scale(*src, *dst);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < dst.PlaneLines(p); ++y)
      for (int x = 0; x < dst.PlaneBytes(p); ++x) {
        // The limits apply when scaling; a move between equal rectangles copies its bytes
        // unchanged. Luma ends at 235 and the chroma planes at 239, so the context has to choose
        // the limit by plane.
        ASSERT_GE(dst.At(p, x, y), 16);
        ASSERT_LE(dst.At(p, x, y), p == 0 ? 235 : 239);
      }
}

TEST(ResamplerContext, OneLineSourceRepeatsItsLine) {
  TTestPicture src(PFMT_BGRA32, 40, 1), dst(PFMT_BGRA32, 40, 7);
  src.Noise(5);
  // A null kernel is allowed even when the heights differ.
  TResampler_Context ctx(Whole(src), Whole(dst), nullptr);
  ctx.Scale(*src, *dst);
  // With one source line all taps fall on it, and the weights must add up to exactly one or the
  // bytes would drift. 160 is 40 pixels of 4 bytes.
  for (int y = 0; y < 7; ++y) EXPECT_EQ(0, std::memcmp(dst.Line(0, y), src.Line(0, 0), 160)) << y;
}

TEST(ResamplerContext, ClipScaledRects) {
  float sx, sy;
  TRect sc{-10, -10, 50, 50}, dc{0, 0, 200, 200};
  // The first two rectangles fix the scale, here 200 / 100 = 2. The last two are bounds that are
  // cut in place: source columns -10 to 50 become 0 to 50, which limits the destination to 0 to
  // 100.
  ASSERT_TRUE(ClipScaledRects({0, 0, 100, 100}, {0, 0, 200, 200}, sc, dc, sx, sy));
  EXPECT_EQ(sc, (TRect{0, 0, 50, 50}));
  EXPECT_EQ(dc, (TRect{0, 0, 100, 100}));
  EXPECT_FLOAT_EQ(sx, 2);
  TRect sc2{0, 0, 100, 100}, dc2{150, 150, 300, 300};
  // Here the destination bound cuts: 150 to 300 ends at 200, and dividing by 2 gives source 75 to
  // 100.
  ASSERT_TRUE(ClipScaledRects({0, 0, 100, 100}, {0, 0, 200, 200}, sc2, dc2, sx, sy));
  EXPECT_EQ(sc2, (TRect{75, 75, 100, 100}));
  EXPECT_EQ(dc2, (TRect{150, 150, 200, 200}));
  TRect sc3{200, 200, 300, 300}, dc3{0, 0, 10, 10};
  // The source bound lies wholly outside the source rectangle, so nothing is left to draw and the
  // function returns false.
  EXPECT_FALSE(ClipScaledRects({0, 0, 100, 100}, {0, 0, 50, 50}, sc3, dc3, sx, sy));
  TResampler_Context empty({0, 0, 100, 100}, {200, 200, 300, 300}, {0, 0, 50, 50}, {0, 0, 50, 50});
  EXPECT_TRUE(empty.Empty());
  // A source without width counts as empty too, so no scale has to be formed from it.
  EXPECT_TRUE(TResampler_Context({0, 0, 0, 10}, {0, 0, 10, 10}).Empty());
}

TEST(ResamplerContext, ClippedOddRectanglesStayInsideThePictures) {
  // Clipped against the whole pictures: parts outside are never read or written (ASan).
  for (EPixelFormat f : {PFMT_YUV420P, PFMT_YUV410P, PFMT_RGB24, PFMT_ABGR32, PFMT_YUYV422}) {
    TTestPicture src(f, 33, 17), dst(f, 45, 29, false, 0x11);
    src.Noise(2);
    TQelCubicKernel k;
    // Columns -7 to 40 map onto 5 to 61, so source column 0 lands at 5 + 7 * 56 / 47 = 13.3.
    // Everything left of that must keep its fill.
    TResampler_Context ctx({-7, -3, 40, 30}, Whole(src), {5, -9, 61, 27}, Whole(dst), &k);
    ctx.Scale(*src, *dst);
    EXPECT_TRUE(ctx.Initialized()) << f;
    EXPECT_EQ(dst.At(0, 0, 0), 0x11);  // left of the destination rectangle
  }
  // Unclipped rectangles reaching outside draw nothing.
  TTestPicture src(PFMT_YUV420P, 16, 16), dst(PFMT_YUV420P, 16, 16, false, 0x22);
  // This constructor takes no bounds, so the rectangle reaches to 40 in a picture of 16. The whole
  // draw is refused, even the part that would fit, such as pixel (10, 10).
  TResampler_Context outside({0, 0, 16, 16}, {8, 8, 40, 40});
  outside.Scale(*src, *dst);
  EXPECT_EQ(dst.At(0, 10, 10), 0x22);
}

TEST(ResamplerContext, AnotherStrideGivesTheSameBytes) {
  TTestPicture a(PFMT_YUV420P, 50, 40), dst1(PFMT_YUV420P, 70, 90), dst2(PFMT_YUV420P, 70, 90);
  SmoothFill(a, 4);
  TTestPicture b(PFMT_YUV420P, 50, 40);
  // The same pixels with a wider stride.
  std::vector<uint8_t> wide[3];
  // Copies only the description of the picture. The data pointers are redirected to the wide
  // buffers, which must live until the last Scale.
  TQelPictureBase bw = *b;
  for (int p = 0; p < 3; ++p) {
    bw.linesize[p] = (*a).linesize[p] + 64;
    wide[p].assign(size_t(bw.linesize[p]) * a.PlaneLines(p), 0);
    for (int y = 0; y < a.PlaneLines(p); ++y)
      std::memcpy(&wide[p][size_t(y) * bw.linesize[p]], a.Line(p, y), a.PlaneBytes(p));
    bw.data[p] = wide[p].data();
  }
  TResampler_Context ctx(Whole(a), Whole(dst1));
  ctx.Scale(*a, *dst1);
  // The same context runs again with other strides, so whatever it derived from the first strides
  // must be renewed and not reused.
  ctx.Scale(bw, *dst2);
  EXPECT_EQ(PictureBytes(dst1), PictureBytes(dst2));
}

// Blend modes on a small fixture, against the unblended scale and the blend arithmetic.
TEST(ResamplerContext, BlendModes) {
  // The shift rounds down, also for negative differences. With s = 200, d = 64 and a = 128 it
  // gives 64 + (136 * 129 >> 8) = 132.
  const auto mix = [](int s, int d, int a) { return d + (((s - d) * (a + 1)) >> 8); };
  TTestPicture src(PFMT_YUV444P, 24, 12), plainOut(PFMT_YUV444P, 48, 24);
  SmoothFill(src, 7);
  TResampler_Context ref(Whole(src), Whole(plainOut));
  ref.Scale(*src, *plainOut);
  struct TCase {
    EBlendingMode mode;
    uint8_t master;
  } cases[] = {{BM_ALPHAIGNORE, 0},   {BM_ALPHAMASTER, 0}, {BM_ALPHAMASTER, 128},
               {BM_ALPHAMASTER, 255}, {BM_ALPHAOVER, 100}, {BM_ALPHAXOR, 128}};
  for (auto c : cases) {
    TTestPicture dst(PFMT_YUV444P, 48, 24, false, 0x40);
    TQelPictureBase s = *src;
    // Mode and master alpha travel with the source picture, not with the context.
    s.blend_mode = c.mode, s.main_alpha = c.master;
    TResampler_Context ctx(Whole(src), Whole(dst));
    ctx.Scale(s, *dst);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
          const int v = plainOut.At(p, x, y);
          // The untouched fill is the default expectation. It stands for a master alpha of 0 and
          // for the xor mode, which draws nothing here.
          int want = 0x40;
          if (c.mode == BM_ALPHAIGNORE || (c.mode == BM_ALPHAMASTER && c.master == 255))
            want = v;
          else if ((c.mode == BM_ALPHAMASTER || c.mode == BM_ALPHAOVER) && c.master > 0)
            want = mix(v, 0x40, c.master);
          // One step of tolerance leaves room for a blend that rounds its two terms apart.
          ASSERT_NEAR(dst.At(p, x, y), want, 1) << c.mode << '/' << int(c.master) << " plane " << p;
        }
  }
  // Over with an alpha plane: opaque where alpha is 255, untouched where it is 0.
  TTestPicture asrc(PFMT_YUV420P, 20, 20, true), adst(PFMT_YUV420P, 40, 40, true, 0x50);
  SmoothFill(asrc, 2);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) asrc.At(3, x, y) = x < 10 ? 0 : 255;
  TQelPictureBase as = *asrc;
  as.blend_mode = BM_ALPHAOVER;
  TResampler_Context actx(Whole(asrc), Whole(adst));
  actx.Scale(as, *adst);
  // The alpha edge at column 10 lands at column 20 after doubling. Columns 2 and 37 are far enough
  // from it that no filter mixes the two sides.
  EXPECT_EQ(adst.At(0, 2, 20), 0x50);
  EXPECT_NE(adst.At(0, 37, 20), 0x50);
  EXPECT_EQ(adst.At(3, 37, 20), 255);
}

}  // namespace

namespace {

// Whole pictures through every loop variant the host runs: the same bytes as the plain loops.
TEST(ResamplerContext, VariantsGiveThePlainBytes) {
  struct TCase {
    EPixelFormat format;
    int sw, sh, dw, dh, kernel;
  } cases[] = {{PFMT_YUV420P, 1, 1, 3, 3, 9},           {PFMT_BGRA32, 1, 1, 1, 5, 7},
               {PFMT_YUV420P, 37, 23, 101, 67, 9},      {PFMT_YUV422P, 101, 67, 37, 23, 7},
               {PFMT_RGB24, 37, 23, 19, 45, 9},         {PFMT_BGRA32, 333, 77, 125, 200, 13},
               {PFMT_YUYV422, 64, 30, 90, 31, 2},       {PFMT_RGB555LE, 40, 30, 61, 17, 7},
               {PFMT_YUV420P, 3840, 240, 1920, 120, 9}, {PFMT_BGRA32, 3840, 32, 1280, 48, 2}};
  TTaskPool pool(4);
  for (const auto& c : cases) {
    TTestPicture src(c.format, c.sw, c.sh);
    SmoothFill(src, c.sw);
    std::vector<uint8_t> plain;
    // The plain level must come first, since its bytes are the reference for the others. Levels
    // this processor lacks are passed over.
    for (ESimdLevel level : {SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2}) {
      const TResampleLoops* loops = ResampleLoopsAt(level);
      if (!loops) continue;
      TTestPicture dst(c.format, c.dw, c.dh);
      const auto kernel = CreateKernel(c.kernel);
      TResampler_Context ctx(PictureRect(*src), PictureRect(*dst), kernel.get());
      // The loops are set before Scale because the horizontal filter bank has to be laid out for
      // their lane count.
      ctx.UseLoops(*loops);
      ctx.SetTaskPool(pool);
      ctx.Scale(*src, *dst);
      ASSERT_TRUE(ctx.Initialized());
      if (level == SIMD_PLAIN) {
        plain = PictureBytes(dst);
      } else {
        ASSERT_EQ(PictureBytes(dst), plain) << SimdLevelName(level) << ' ' << c.format << ' ' << c.sw << 'x' << c.sh;
      }
    }
  }
}

}  // namespace
