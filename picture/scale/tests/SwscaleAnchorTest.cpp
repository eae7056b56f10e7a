// The own kernels against libswscale's matching filters (bit-exact, accurate rounding, its C
// path) on the same 4:4:4 pictures: at least 40 dB PSNR on each plane, down and up.
#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "picture/convert/tests/PictureFixture.h"
#include "picture/scale/QelKernels.h"
#include "picture/scale/ResamplerContext.h"

namespace {

// The two waves stay within 128 plus or minus 115, that is 13 to 243, so the bytes never wrap. The
// plane number shifts the phase and gives each plane its own content.
void Scene(TTestPicture& pic) {
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < pic.PlaneLines(p); ++y)
      for (int32_t x = 0; x < pic.PlaneBytes(p); ++x)
        pic.At(p, x, y) =
            uint8_t(128 + 80 * std::sin(x * 0.031 + p) * std::cos(y * 0.043) + 35 * std::sin((x + 2 * y) * 0.11 + p));
}

// Both pictures must have the same size, as only the first one's is used. A difference of 1
// everywhere gives 48.1 dB.
double Psnr(const TTestPicture& a, const TTestPicture& b, int p, int& maxDiff) {
  double se = 0;
  int n = 0;
  maxDiff = 0;
  for (int32_t y = 0; y < a.PlaneLines(p); ++y)
    for (int32_t x = 0; x < a.PlaneBytes(p); ++x, ++n) {
      const int d = a.At(p, x, y) - b.At(p, x, y);
      se += double(d) * d;
      maxDiff = std::max(maxDiff, std::abs(d));
    }
  // Identical planes would divide by zero, so they report a fixed 99.
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / se);
}

struct TAnchorCase {
  int kernel;
  int flags;
  const char* name;
};

TEST(SwscaleAnchor, OwnKernelsMatchLibswscale) {
  // The setting holds for the whole process and must be made before a context is created, since
  // swscale picks its routines then.
  av_force_cpu_flags(0);
  const TAnchorCase kernels[] = {
      {2, SWS_BILINEAR, "bilinear"}, {7, SWS_BICUBIC, "bicubic"}, {9, SWS_LANCZOS, "lanczos3"}};
  // The two axes have different ratios, 0.375 and 0.533, so swapped scales would show.
  const std::pair<int, int> sizes[][2] = {{{480, 270}, {180, 144}}, {{180, 144}, {480, 270}}};
  for (const auto& k : kernels)
    for (const auto& sz : sizes) {
      TTestPicture src(PFMT_YUVJ444P, sz[0].first, sz[0].second);
      Scene(src);
      TTestPicture ours(PFMT_YUVJ444P, sz[1].first, sz[1].second), theirs(PFMT_YUVJ444P, sz[1].first, sz[1].second);
      const auto kernel = CreateKernel(k.kernel);
      TResampler_Context ctx(PictureRect(*src), PictureRect(*ours), kernel.get());
      ctx.Scale(*src, *ours);
      ASSERT_TRUE(ctx.Initialized());
      // Keys a = -0.5 is B = 0, C = 0.5.
      double params[2] = {0, 0.5};
      SwsContext* sws = sws_getContext(sz[0].first, sz[0].second, AV_PIX_FMT_YUVJ444P, sz[1].first, sz[1].second,
                                       AV_PIX_FMT_YUVJ444P, k.flags | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr, nullptr,
                                       k.flags == SWS_BICUBIC ? params : nullptr);
      ASSERT_NE(sws, nullptr);
      sws_scale(sws, (*src).data, (*src).linesize, 0, sz[0].second, (*theirs).data, (*theirs).linesize);
      sws_freeContext(sws);
      for (int p = 0; p < 3; ++p) {
        int maxDiff = 0;
        const double db = Psnr(ours, theirs, p, maxDiff);
        // The source width in the key keeps the down and up runs apart, as in bilinear_480_plane0.
        RecordProperty(std::string(k.name) + "_" + std::to_string(sz[0].first) + "_plane" + std::to_string(p),
                       std::to_string(db));
        std::printf("%-9s %dx%d->%dx%d plane %d: %.1f dB, max %d\n", k.name, sz[0].first, sz[0].second, sz[1].first,
                    sz[1].second, p, db, maxDiff);
        EXPECT_GE(db, 40) << k.name << " plane " << p;
      }
    }
}

}  // namespace
