// Every vector variant the host runs gives the plain variant's bytes exactly.
#include "picture/convert/ColorConverters.h"
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/RgbToYuvLut.h"
#include "picture/convert/YuvToRgbLut.h"
#include "picture/convert/tests/PictureFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Outputs are filled with this byte before a kernel runs and are then compared whole, so a store
// past the end of the results shows as a difference from the plain variant's buffer.
constexpr uint8_t kGuard = 0xA5;

// A level for which ConvertKernelsAt gives null is left out. The list can therefore be empty, and
// a loop over it then checks nothing while its test still passes.
std::vector<const TConvertKernels*> VectorVariants() {
  std::vector<const TConvertKernels*> variants;
  for (ESimdLevel level : {SIMD_SSE41, SIMD_AVX2, SIMD_AVX512}) {
    if (const TConvertKernels* k = ConvertKernelsAt(level)) {
      variants.push_back(k);
    }
  }
  return variants;
}

// Gradients, noise and runs of the extremes, so that clipping and every table end is reached.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) {
    // The kind of data changes after 37 bytes, which is no multiple of a vector's length, so the
    // changes fall at varying places within a vector. The seed also moves the phase: with seed 1,
    // bytes 0 to 36 are 0 and 255 in threes, bytes 37 to 110 are noise and bytes 111 to 147 a
    // gradient. Buffers made with consecutive seeds thus hold different phases at the same index.
    switch ((i / 37 + seed) % 4) {
      case 0: out[i] = static_cast<uint8_t>(i * 7); break;
      case 1: out[i] = (i / 3) % 2 ? 255 : 0; break;
      default: out[i] = static_cast<uint8_t>(random());
    }
  }
  return out;
}

TYuvToRgb32Lut BgraLut(const TYuvToRgbSettings& settings) {
  TYuvToRgb32Lut lut;
  lut.rShift = 16, lut.gShift = 8, lut.bShift = 0, lut.alpha = 0xFF000000u;
  const uint32_t shifts[3] = {16, 8, 0};
  // The callback reads lut.alpha while the tables are being built, so alpha has to be set before
  // this call. Component 0 alone carries it: level 255 gives 0xFFFF0000 for component 0 but
  // 0x0000FF00 for component 1.
  BuildYuvToRgbLut(
      settings, [&](int c, int y) { return uint32_t(y) << shifts[c] | (c == 0 ? lut.alpha : 0); }, lut);
  FitYuvToRgbFixedPoint(settings, lut);
  return lut;
}

struct TYuvOutput {
  std::vector<uint8_t> d0, d1;
};

TYuvOutput RunYuvToRgb(const TConvertKernels& k, const TYuvToRgb32Lut& lut, const std::vector<uint8_t>& y0,
                       const std::vector<uint8_t>& y1, const std::vector<uint8_t>& u, const std::vector<uint8_t>& v,
                       int32_t pairs) {
  // A pair is two pixels of four bytes on each of the two lines, hence 8 * pairs bytes and then 16
  // guard bytes. With pairs = 3, a line fills 24 of its 40 bytes.
  TYuvOutput out{std::vector<uint8_t>(8 * pairs + 16, kGuard), std::vector<uint8_t>(8 * pairs + 16, kGuard)};
  k.Yuv420ToRgb32(lut, y0.data(), y1.data(), u.data(), v.data(), out.d0.data(), out.d1.data(), pairs);
  return out;
}

TEST(ConvertKernelVariants, YuvToRgb32MatchesPlain) {
  const TYuvToRgbSettings settings[] = {
      {false, YUVSTD_SMPTE_170M, 0, 1, 1}, {true, YUVSTD_SMPTE_170M, 0, 1, 1},       {false, YUVSTD_ITU_709, 0, 1, 1},
      {true, YUVSTD_ITU_709, 0, 1, 1},     {false, YUVSTD_SMPTE_240M, 10, 1.2, 0.8}, {false, YUVSTD_FCC, -20, 0.5, 1.9},
  };
  for (const TYuvToRgbSettings& s : settings) {
    const TYuvToRgb32Lut lut = BgraLut(s);
    // An exact fixed-point fit is demanded for the unadjusted settings only. The last two rows may
    // lack one, yet their bytes still have to match below.
    if (s.brightness == 0 && s.contrast == 1 && s.saturation == 1) {
      EXPECT_TRUE(lut.fixedExact) << "standard " << int(s.standard) << " full " << s.fullRange;
    }
    // The counts lie on and around 4, 8 and 16, so that whole vectors, leftovers after them and
    // the empty call are all run.
    for (int32_t pairs : {0, 1, 3, 4, 7, 8, 15, 16, 17, 33, 67}) {
      const auto y0 = Pattern(size_t{2} * pairs, 1 + pairs), y1 = Pattern(size_t{2} * pairs, 2 + pairs);
      const auto u = Pattern(pairs, 3 + pairs), v = Pattern(pairs, 4 + pairs);
      const TYuvOutput plain = RunYuvToRgb(convert_kernels::kPlain, lut, y0, y1, u, v, pairs);
      for (const TConvertKernels* k : VectorVariants()) {
        const TYuvOutput out = RunYuvToRgb(*k, lut, y0, y1, u, v, pairs);
        ASSERT_EQ(out.d0, plain.d0) << "pairs " << pairs;
        ASSERT_EQ(out.d1, plain.d1) << "pairs " << pairs;
      }
    }
  }
}

// All (Y, U, V) through the fixed-point kernels, against the tables.
TEST(ConvertKernelVariants, YuvToRgb32ExhaustiveForTheDefaults) {
  const auto variants = VectorVariants();
  // Without a vector variant there is nothing to compare, and the plain kernel would make 128 long
  // calls for no check.
  if (variants.empty()) {
    GTEST_SKIP() << "no vector variant on this host";
  }
  for (bool full : {false, true}) {
    const TYuvToRgb32Lut lut = BgraLut({full, YUVSTD_SMPTE_170M, 0, 1, 1});
    std::vector<uint8_t> u(65536), v(65536);
    for (int i = 0; i < 65536; ++i) {
      // The index spells out the chroma pair: 0x1234 gives U 0x34 and V 0x12. The 65536 indices
      // therefore hold each combination once.
      u[i] = static_cast<uint8_t>(i), v[i] = static_cast<uint8_t>(i >> 8);
    }
    // Each call covers four luma values per chroma pair: two per line.
    std::vector<uint8_t> y0(131072), y1(131072);
    // Luma advances by four per call: call 10 puts 40 and 41 on the first line and 42 and 43 on
    // the second, and call 63 ends at 255. As the chroma pairs are the same in each call, 64 calls
    // reach all 2^24 inputs.
    for (int call = 0; call < 64; ++call) {
      for (int i = 0; i < 131072; ++i) {
        y0[i] = static_cast<uint8_t>(4 * call + (i & 1));
        y1[i] = static_cast<uint8_t>(4 * call + 2 + (i & 1));
      }
      const TYuvOutput plain = RunYuvToRgb(convert_kernels::kPlain, lut, y0, y1, u, v, 65536);
      for (const TConvertKernels* k : variants) {
        const TYuvOutput out = RunYuvToRgb(*k, lut, y0, y1, u, v, 65536);
        ASSERT_TRUE(out.d0 == plain.d0 && out.d1 == plain.d1) << "luma from " << 4 * call;
      }
    }
  }
}

struct TRgbOutput {
  std::vector<uint8_t> y, u, v;
  bool operator==(const TRgbOutput&) const = default;
};

// Two line pairs, so that the strides between lines and pairs are used; the outputs have
// guard bytes after every line.
TRgbOutput RunRgbToYuv(const TConvertKernels& k, const TRgbToYuvLut& lut, const std::vector<uint8_t>& src, int32_t bpp,
                       int32_t first, int32_t pairs) {
  // Two line pairs make four luma lines but only two chroma lines, hence the factors 4 and 2 in
  // the sizes below.
  const intptr_t yStride = 2 * pairs + 16, cStride = pairs + 16;
  TRgbOutput out{std::vector<uint8_t>(4 * yStride, kGuard), std::vector<uint8_t>(2 * cStride, kGuard),
                 std::vector<uint8_t>(2 * cStride, kGuard)};
  // The source stride is derived from the buffer's size, so src must hold exactly four equal lines
  // with no padding. With pairs = 3 and 4 bytes a pixel, 96 bytes give a stride of 24.
  const TRgbToYuvLines lines{.src = src.data(),
                             .srcStride = static_cast<intptr_t>(src.size() / 4),
                             .y = out.y.data(),
                             .u = out.u.data(),
                             .v = out.v.data(),
                             .yStride = yStride,
                             .uStride = cStride,
                             .vStride = cStride,
                             .pairs = pairs,
                             .linePairs = 2};
  k.RgbToYuv420(lut, lines, bpp, first);
  return out;
}

TEST(ConvertKernelVariants, RgbToYuv420MatchesPlain) {
  // Here bpp counts bytes, as the buffer sizes below show, whereas the format rows used by
  // TTestPicture count bits. The four sources cover 3- and 4-byte pixels, both component orders
  // and a nonzero first.
  struct TSource {
    int32_t bpp, first;
    int order[3];
  };
  const TSource sources[] = {{3, 0, {0, 1, 2}}, {3, 0, {2, 1, 0}}, {4, 0, {2, 1, 0}}, {4, 1, {0, 1, 2}}};
  for (int standard = 0; standard < YUVSTD_COUNT; ++standard) {
    for (bool full : {false, true}) {
      for (const TSource& s : sources) {
        TRgbToYuvLut lut;
        BuildRgbToYuvLut(static_cast<TYUVStandard>(standard), full, s.order, lut);
        // There are no picture adjustments in this direction, so an exact fit is required of every
        // standard and range, and the test stops at the first one that lacks it.
        ASSERT_TRUE(lut.fixedExact) << "standard " << standard << " full " << full;
        for (int32_t pairs : {0, 1, 3, 4, 5, 8, 9, 16, 31, 67}) {
          const auto src = Pattern(size_t{4} * 2 * pairs * s.bpp, 5 + pairs);
          const TRgbOutput plain = RunRgbToYuv(convert_kernels::kPlain, lut, src, s.bpp, s.first, pairs);
          for (const TConvertKernels* k : VectorVariants()) {
            ASSERT_TRUE(RunRgbToYuv(*k, lut, src, s.bpp, s.first, pairs) == plain)
                << "standard " << standard << " full " << full << " bpp " << s.bpp << " pairs " << pairs;
          }
        }
        // Every byte value at every byte position, which reaches each table's exceptions.
        constexpr int32_t kSweepPairs = 128;
        std::vector<uint8_t> sweep(size_t{4} * 2 * kSweepPairs * s.bpp);
        for (size_t i = 0; i < sweep.size(); ++i) {
          // The first term is the pixel's number, and a line has 256 pixels, so each byte position
          // runs through all 256 values on every line. The other terms shift the bytes of a pixel
          // by 89 and the lines by 31 against each other, which keeps the pixels from being plain
          // greys: with bpp 3, pixel 1 of the first line is 1, 90, 179.
          sweep[i] = static_cast<uint8_t>(i / s.bpp + 89 * (i % s.bpp) + 31 * (i / (size_t{2} * kSweepPairs * s.bpp)));
        }
        const TRgbOutput plain = RunRgbToYuv(convert_kernels::kPlain, lut, sweep, s.bpp, s.first, kSweepPairs);
        for (const TConvertKernels* k : VectorVariants()) {
          ASSERT_TRUE(RunRgbToYuv(*k, lut, sweep, s.bpp, s.first, kSweepPairs) == plain)
              << "sweep: standard " << standard << " full " << full << " bpp " << s.bpp;
        }
      }
    }
  }
}

TEST(ConvertKernelVariants, ChromaMergesMatchPlain) {
  const TConvertKernels& plain = convert_kernels::kPlain;
  for (int32_t count : {0, 1, 7, 15, 16, 17, 31, 32, 33, 64, 70}) {
    // Packed 4:2:2 input takes four bytes per count: two luma and one of each chroma. The four
    // extra bytes leave something to point at when count is 0.
    const auto a = Pattern(4 * count + 4, 7 + count), b = Pattern(4 * count + 4, 8 + count);
    const auto run = [&](const TConvertKernels& k) {
      // Slots 0 to 2 take the averages. Slots 3 to 6 take the first line's luma, the second line's
      // luma, U and V for luma at byte 0, and slots 7 to 10 the same for luma at byte 1. All are
      // sized for luma, 2 * count bytes, so the shorter outputs are followed by more guard bytes.
      std::vector<std::vector<uint8_t>> out(11, std::vector<uint8_t>(2 * count + 16, kGuard));
      k.AverageLines(a.data(), b.data(), out[0].data(), count);
      k.AveragePairs(a.data(), out[1].data(), count);
      k.AverageBlocks(a.data(), b.data(), out[2].data(), count);
      for (int32_t lumaByte : {0, 1}) {
        const int32_t o = 3 + 4 * lumaByte;
        k.Packed422ToYuv420(a.data(), b.data(), lumaByte, out[o].data(), out[o + 1].data(), out[o + 2].data(),
                            out[o + 3].data(), count);
      }
      return out;
    };
    const auto expected = run(plain);
    // Agreement between variants would not show an error they all share, so the plain results are
    // also pinned to sums taken straight from the input. The shifts drop the remainder: 0 and 255
    // average to 127. With count 0 there is no first sample to look at.
    if (count > 0) {
      EXPECT_EQ(expected[2][0], (a[0] + a[1] + b[0] + b[1]) >> 2);
      // YUYV: Y0 U Y1 V; UYVY: U Y0 V Y1.
      EXPECT_EQ(expected[3][1], a[2]);
      EXPECT_EQ(expected[5][0], (a[1] + b[1]) >> 1);
      EXPECT_EQ(expected[6][0], (a[3] + b[3]) >> 1);
      EXPECT_EQ(expected[8][0], b[1]);
      EXPECT_EQ(expected[10][0], (a[2] + b[2]) >> 1);
    }
    for (const TConvertKernels* k : VectorVariants()) {
      ASSERT_EQ(run(*k), expected) << "count " << count;
    }
  }
}

// Whole pictures through the converters, odd sizes and a stripe that starts inside.
TEST(ConvertKernelVariants, ConvertersGiveThePlainPictures) {
  const std::pair<EPixelFormat, EPixelFormat> pairs[] = {
      {PFMT_YUV420P, PFMT_BGRA32},  {PFMT_YUVJ420P, PFMT_ARGB32}, {PFMT_YUV420P, PFMT_RGBA32},
      {PFMT_YUVJ420P, PFMT_ABGR32}, {PFMT_RGB24, PFMT_YUV420P},   {PFMT_BGR24, PFMT_YUVJ420P},
      {PFMT_BGRA32, PFMT_YUVJ420P}, {PFMT_ARGB32, PFMT_YUV420P},  {PFMT_NV12, PFMT_YUV420P},
      {PFMT_YUYV422, PFMT_YUV420P}, {PFMT_UYVY422, PFMT_YUV420P}, {PFMT_YUV422P, PFMT_YUV420P},
      {PFMT_YUV444P, PFMT_YUV420P}, {PFMT_YUV440P, PFMT_YUV420P},
  };
  // Plain names, not a structured binding: clang before 16 cannot capture one in a lambda.
  for (const auto& pair : pairs) {
    const EPixelFormat src = pair.first;
    const EPixelFormat dst = pair.second;
    SCOPED_TRACE(std::string(PixelFormatRow(src).name) + " -> " + PixelFormatRow(dst).name);
    for (int32_t width : {1, 30, 67, 101}) {
      TTestPicture in(src, width, 10);
      in.Noise(static_cast<uint32_t>(width));
      // Each run has its own picture and converter, and UseKernels comes before Convert so that
      // the chosen variant does the work. The result is returned through a pointer because
      // TTestPicture can be neither copied nor moved.
      const auto run = [&](const TConvertKernels& k) {
        auto out = std::make_unique<TTestPicture>(dst, width, 10);
        std::unique_ptr<TColorConverterBase> converter = TColorConverters::Converter(src, dst);
        converter->UseKernels(k);
        converter->Convert(*in, **out, 2, 8);
        return out;
      };
      const auto plain = run(convert_kernels::kPlain);
      for (const TConvertKernels* k : VectorVariants()) {
        const auto out = run(*k);
        for (int plane = 0; plane < 3; ++plane) {
          // A packed destination has zero lines in planes 1 and 2, so Line is not called for
          // planes that were never allocated.
          for (int32_t line = 0; line < plain->PlaneLines(plane); ++line) {
            ASSERT_TRUE(std::equal(plain->Line(plane, line), plain->Line(plane, line) + plain->PlaneBytes(plane),
                                   out->Line(plane, line)))
                << "width " << width << " plane " << plane << " line " << line;
          }
        }
      }
    }
  }
}

}  // namespace
