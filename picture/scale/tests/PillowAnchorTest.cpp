// The own kernels and banks against Pillow (Debian's python3-pil, run by /usr/bin/python3):
// its filter coefficients, read as the response of a floating-point image to one bright
// sample, equal our bank weights within one 64th wherever Pillow's window lies inside the
// source (at the edges Pillow shortens the window and we repeat the edge sample); its 8-bit
// resize of a smooth picture agrees with ours at 40 dB or more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "picture/scale/tests/ScaleFixture.h"
#include "picture/scale/QelKernels.h"
#include "picture/scale/ResamplerContext.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

const char* const kScript = R"(import sys
from PIL import Image
mode, name, win, wout = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
f = getattr(Image.Resampling, name)
if mode == 'coefficients':
    for i in range(win):
        im = Image.new('F', (win, 1), 0.0)
        im.putpixel((i, 0), 1.0)
        r = im.resize((wout, 1), f)
        print(' '.join(repr(r.getpixel((j, 0))) for j in range(wout)))
else:
    hin, hout = int(sys.argv[5]), int(sys.argv[6])
    data = open(sys.argv[7], 'rb').read()
    out = Image.frombytes('L', (win, hin), data).resize((wout, hout), f)
    open(sys.argv[8], 'wb').write(out.tobytes())
)";

struct TPillowFilter {
  const char* name;
  int kernel;
  double support;  // Pillow's, in source samples at scale 1
};
// Pillow's Hamming is a windowed sinc of width 1.
const TPillowFilter kFilters[] = {
    {"BOX", 0, 0.5}, {"BILINEAR", 2, 1}, {"HAMMING", 13, 1}, {"BICUBIC", 7, 2}, {"LANCZOS", 9, 3}};

std::unique_ptr<TQelKernelBase> Kernel(const TPillowFilter& f) {
  auto k = CreateKernel(f.kernel);
  if (auto* sinc = dynamic_cast<TQelWindowedSincKernel*>(k.get()); sinc && f.kernel == 13) sinc->SetWidth(1);
  return k;
}

class PillowAnchor : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fenwix::test::MakeTempDir("pillow");
    std::ofstream(dir_ / "resize.py") << kScript;
    const auto r = fenwix::test::RunTool({kPython, "-c", "import PIL"});
    ASSERT_EQ(r.code, 0) << "Pillow for " << kPython
                         << " (Debian python3-pil, see scripts/setup) is missing: " << r.err;
  }

  // Standard output of the script run with args.
  std::string Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {kPython, (dir_ / "resize.py").string()});
    const auto r = fenwix::test::RunTool(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }

  static constexpr const char* kPython = "/usr/bin/python3";

  std::filesystem::path dir_;
};

TEST_F(PillowAnchor, BankWeightsMatchPillowCoefficients) {
  // 1080p->576p and back, in both directions' factors. At 1.875 some samples fall exactly on
  // the box's edges, which our box takes in at both ends and Pillow's at one.
  const std::tuple<int, int, bool> sizes[] = {{64, 24, false}, {60, 32, true}, {24, 64, false}, {32, 60, true}};
  for (const auto& f : kFilters)
    for (auto [in, out, boxEdges] : sizes) {
      if (f.kernel == 0 && boxEdges) continue;
      std::istringstream text(Run({"coefficients", f.name, std::to_string(in), std::to_string(out)}));
      std::vector<std::vector<double>> c(size_t(in), std::vector<double>(size_t(out), 0.0));
      for (auto& row : c)
        for (double& v : row) ASSERT_TRUE(text >> v) << f.name;
      TFilterBank bank;
      ASSERT_TRUE(BuildFilterBank(0, in - 1, out, float(out) / float(in), *Kernel(f), 1, 1, bank, 6));
      const double scale = double(in) / out, support = f.support * std::max(scale, 1.0);
      int checked = 0, worst = 0;
      for (int j = 0; j < out; ++j) {
        const double center = (j + 0.5) * scale;
        if (center - support + 0.5 < 0 || center + support + 0.5 > in) continue;
        std::vector<int> ours(size_t(in), 0);
        const TFilterDescriptor& d = bank.filters[j];
        for (int k = 0; k < d.max_tap; ++k) ours[size_t(d.Position(k, 0))] += d.Weight(k, 0);
        for (int i = 0; i < in; ++i) {
          const double diff = std::abs(ours[size_t(i)] - 64 * c[size_t(i)][size_t(j)]);
          worst = std::max(worst, int(std::ceil(diff * 100)));
          EXPECT_LE(diff, 1.0) << f.name << ' ' << in << "->" << out << " filter " << j << " sample " << i;
        }
        ++checked;
      }
      EXPECT_GT(checked, 0);
      std::printf("%-8s %2d->%2d: %d inner filters, largest difference %.2f/64\n", f.name, in, out, checked,
                  worst / 100.0);
    }
}

TEST_F(PillowAnchor, ResizedPicturesAgree) {
  const std::pair<int, int> sizes[][2] = {{{192, 108}, {72, 58}}, {{72, 58}, {192, 108}}};
  for (const auto& f : kFilters)
    for (const auto& sz : sizes) {
      const auto [sw, sh] = sz[0];
      const auto [dw, dh] = sz[1];
      TTestPicture src(PFMT_YUVJ444P, sw, sh), ours(PFMT_YUVJ444P, dw, dh);
      SmoothFill(src, 3);
      {
        std::ofstream in(dir_ / "in.raw", std::ios::binary);
        for (int y = 0; y < sh; ++y) in.write(reinterpret_cast<const char*>(src.Line(0, y)), sw);
      }
      Run({"picture", f.name, std::to_string(sw), std::to_string(dw), std::to_string(sh), std::to_string(dh),
           (dir_ / "in.raw").string(), (dir_ / "out.raw").string()});
      std::ifstream back(dir_ / "out.raw", std::ios::binary);
      std::vector<char> theirs((std::istreambuf_iterator<char>(back)), {});
      ASSERT_EQ(theirs.size(), size_t(dw) * dh) << f.name;
      const auto kernel = Kernel(f);
      TResampler_Context ctx(PictureRect(*src), PictureRect(*ours), kernel.get());
      ctx.Scale(*src, *ours);
      ASSERT_TRUE(ctx.Initialized());
      double se = 0;
      int maxDiff = 0;
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
          const int d = ours.At(0, x, y) - uint8_t(theirs[size_t(y) * dw + x]);
          se += double(d) * d;
          maxDiff = std::max(maxDiff, std::abs(d));
        }
      const double db = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * dw * dh / se);
      std::printf("%-8s %dx%d->%dx%d: %.1f dB, max %d\n", f.name, sw, sh, dw, dh, db, maxDiff);
      EXPECT_GE(db, 40) << f.name << ' ' << sw << "->" << dw;
    }
}

}  // namespace
