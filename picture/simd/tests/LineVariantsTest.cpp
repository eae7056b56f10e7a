// Every vector variant the host can run gives exactly the plain variant's bytes: on
// gradients, noise and extreme values, at every length up to a few steps and at odd
// offsets, with guard bytes after the line; blends and mixes over every (s, d, a).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "picture/simd/LinePrimitives.h"

namespace {

using TBytes = std::vector<uint8_t>;
constexpr size_t kGuard = 64;

const TLinePrimitives& Plain() { return *LinePrimitivesAt(SIMD_PLAIN); }

// Source contents: a gradient, noise, and runs of 0 and 255.
TBytes Pattern(int kind, size_t n, uint32_t seed) {
  TBytes b(n);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: b[i] = uint8_t(i * 7 + seed); break;
      case 1: b[i] = uint8_t(rng()); break;
      default: b[i] = (rng() & 1) ? 255 : 0; break;
    }
  }
  return b;
}

class LineVariants : public ::testing::TestWithParam<ESimdLevel> {
 protected:
  void SetUp() override {
    table_ = LinePrimitivesAt(GetParam());
    if (!table_) GTEST_SKIP() << SimdLevelName(GetParam()) << " is not available on this processor";
  }

  // Runs op with both tables on identical buffers (src, alpha, dst, each with guard bytes),
  // for every pattern, every count up to maxCount and start offsets 0 to 3.
  void Compare(
      const char* what, uint32_t unitBytes, uint32_t srcUnitBytes,
      const std::function<void(const TLinePrimitives&, const uint8_t*, uint8_t*, const uint8_t*, uint32_t)>& op,
      uint32_t maxCount = 70) {
    for (int kind = 0; kind < 3; ++kind)
      for (uint32_t offset = 0; offset < 4; ++offset)
        for (uint32_t count : CountsUpTo(maxCount)) {
          const size_t srcBytes = offset + size_t(count) * srcUnitBytes + kGuard;
          const TBytes src = Pattern(kind, srcBytes, count + offset);
          const TBytes alpha = Pattern(kind == 0 ? 1 : kind, srcBytes, count * 3 + 1);
          TBytes want = Pattern(kind == 2 ? 2 : 1 - kind, offset + size_t(count) * unitBytes + kGuard, count + 7);
          TBytes got = want;
          op(Plain(), src.data() + offset, want.data() + offset, alpha.data() + offset, count);
          op(*table_, src.data() + offset, got.data() + offset, alpha.data() + offset, count);
          ASSERT_EQ(got, want) << what << ": pattern " << kind << ", offset " << offset << ", count " << count;
        }
  }

  static std::vector<uint32_t> CountsUpTo(uint32_t maxCount) {
    std::vector<uint32_t> counts;
    for (uint32_t c = 0; c <= maxCount; ++c) counts.push_back(c);
    counts.push_back(1000);
    return counts;
  }

  const TLinePrimitives* table_ = nullptr;
};

TEST_P(LineVariants, FillsAndChannelsMatchPlain) {
  Compare("FillLine16", 2, 0, [](auto& t, auto*, uint8_t* d, auto*, uint32_t n) { t.FillLine16(d, n, 0x12341234); });
  Compare("FillLine24", 3, 0, [](auto& t, auto*, uint8_t* d, auto*, uint32_t n) { t.FillLine24(d, n, 0xAA332211); });
  Compare("FillLine32", 4, 0, [](auto& t, auto*, uint8_t* d, auto*, uint32_t n) { t.FillLine32(d, n, 0x80FF0102); });
  for (uint32_t channel = 0; channel < 4; ++channel)
    Compare("SetChannel32", 4, 0,
            [channel](auto& t, auto*, uint8_t* d, auto*, uint32_t n) { t.SetChannel32(d, n, channel, 0xC3); });
  Compare("MoveLine", 1, 1, [](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) { t.MoveLine(s, d, n); });
}

TEST_P(LineVariants, BlendsAndMixesMatchPlainOnLines) {
  Compare("BlendLine32Msb", 4, 4,
          [](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) { t.BlendLine32Msb(s, d, n); });
  Compare("BlendLine32Lsb", 4, 4,
          [](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) { t.BlendLine32Lsb(s, d, n); });
  for (int w : {0, 1, 127, 128, 253, 254, 255}) {
    Compare("MixLine32", 4, 4,
            [w](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) { t.MixLine32(s, d, n, uint8_t(w)); });
    Compare("MixLine8", 1, 1,
            [w](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) { t.MixLine8(s, d, n, uint8_t(w)); });
    Compare("BlendLine32MasterMsb", 4, 4, [w](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) {
      t.BlendLine32MasterMsb(s, d, n, uint8_t(w));
    });
    Compare("BlendLine32MasterLsb", 4, 4, [w](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) {
      t.BlendLine32MasterLsb(s, d, n, uint8_t(w));
    });
    Compare("BlendLine8Master", 1, 1, [w](auto& t, const uint8_t* s, uint8_t* d, const uint8_t* a, uint32_t n) {
      t.BlendLine8Master(s, d, n, a, uint8_t(w));
    });
  }
  Compare("BlendLine8", 1, 1,
          [](auto& t, const uint8_t* s, uint8_t* d, const uint8_t* a, uint32_t n) { t.BlendLine8(s, d, n, a); });
}

TEST_P(LineVariants, SubsampleAndSplitMatchPlain) {
  constexpr int32_t kStride = 4 * 1000 + 64;
  for (uint32_t xs = 0; xs < 5; ++xs)
    for (uint32_t ys = 0; ys < 5; ++ys)
      // Four source rows of kStride bytes; the output count is what one row holds.
      Compare("SubsampleLine", 1, 0, [xs, ys](auto& t, const uint8_t*, uint8_t* d, auto*, uint32_t n) {
        static const TBytes rows = Pattern(1, size_t{4} * kStride, 99);
        t.SubsampleLine(rows.data() + 1, d, n, kStride, xs, ys);
      });
  Compare("SplitLine", 2, 2, [](auto& t, const uint8_t* s, uint8_t* d, auto*, uint32_t n) {
    // Both halves land in the one destination buffer, the second after the first.
    t.SplitLine(s, d, d + n, n);
  });
}

// One line holding every (s, d) pair for each a (or weight): s the low byte of the index.
struct TAllPairs {
  TBytes src = TBytes(65536), dst = TBytes(65536);
  TAllPairs() {
    for (size_t i = 0; i < 65536; ++i) src[i] = uint8_t(i), dst[i] = uint8_t(i >> 8);
  }
};

TEST_P(LineVariants, ByteBlendsMatchPlainForEveryInput) {
  const TAllPairs all;
  for (int a = 0; a < 256; ++a) {
    const TBytes alpha(65536, uint8_t(a));
    TBytes want = all.dst, got = all.dst;
    Plain().BlendLine8(all.src.data(), want.data(), 65536, alpha.data());
    table_->BlendLine8(all.src.data(), got.data(), 65536, alpha.data());
    ASSERT_EQ(got, want) << "BlendLine8 a " << a;
    want = got = all.dst;
    Plain().MixLine8(all.src.data(), want.data(), 65536, uint8_t(a));
    table_->MixLine8(all.src.data(), got.data(), 65536, uint8_t(a));
    ASSERT_EQ(got, want) << "MixLine8 w " << a;
    for (int m : {0, 1, 100, 128, 254, 255}) {
      want = got = all.dst;
      Plain().BlendLine8Master(all.src.data(), want.data(), 65536, alpha.data(), uint8_t(m));
      table_->BlendLine8Master(all.src.data(), got.data(), 65536, alpha.data(), uint8_t(m));
      ASSERT_EQ(got, want) << "BlendLine8Master a " << a << " m " << m;
    }
  }
  // Every (alpha, master) pair, over a spread of (s, d).
  TBytes alpha(65536), src(65536);
  for (size_t i = 0; i < 65536; ++i) alpha[i] = uint8_t(i), src[i] = uint8_t(i * 37 + 11);
  for (int m = 0; m < 256; ++m) {
    TBytes want(65536, uint8_t(m * 13)), got = want;
    Plain().BlendLine8Master(src.data(), want.data(), 65536, alpha.data(), uint8_t(m));
    table_->BlendLine8Master(src.data(), got.data(), 65536, alpha.data(), uint8_t(m));
    ASSERT_EQ(got, want) << "BlendLine8Master m " << m;
  }
}

TEST_P(LineVariants, PixelBlendsMatchPlainForEveryInput) {
  // Pixel i: the colour bytes s, ~s and s ^ 0x5A of s = i & 255 with alpha a in its alpha
  // byte; every destination byte d = i >> 8.
  auto pixels = [](int alphaByte) {
    TBytes src(size_t{4} * 65536);
    for (size_t i = 0; i < 65536; ++i) {
      const uint8_t s = uint8_t(i), colours[3] = {s, uint8_t(~s), uint8_t(s ^ 0x5A)};
      for (int k = 0, c = 0; k < 4; ++k)
        if (k != alphaByte) src[4 * i + k] = colours[c++];
    }
    return src;
  };
  TBytes dst(size_t{4} * 65536);
  for (size_t i = 0; i < dst.size(); ++i) dst[i] = uint8_t(i >> 10);
  using TBlend = void (*)(const TLinePrimitives&, const uint8_t*, uint8_t*, int);
  const struct {
    const char* name;
    int alphaByte;
    TBlend run;
  } blends[] = {
      {"BlendLine32Msb", 3, [](auto& t, const uint8_t* s, uint8_t* d, int) { t.BlendLine32Msb(s, d, 65536); }},
      {"BlendLine32Lsb", 0, [](auto& t, const uint8_t* s, uint8_t* d, int) { t.BlendLine32Lsb(s, d, 65536); }},
      {"MixLine32", 0, [](auto& t, const uint8_t* s, uint8_t* d, int a) { t.MixLine32(s, d, 65536, uint8_t(a)); }},
      {"BlendLine32MasterMsb", 3,
       [](auto& t, const uint8_t* s, uint8_t* d, int) { t.BlendLine32MasterMsb(s, d, 65536, 200); }},
      {"BlendLine32MasterLsb", 0,
       [](auto& t, const uint8_t* s, uint8_t* d, int) { t.BlendLine32MasterLsb(s, d, 65536, 255); }},
  };
  for (const auto& blend : blends) {
    TBytes src = pixels(blend.alphaByte);
    for (int a = 0; a < 256; ++a) {
      for (size_t i = 0; i < 65536; ++i) src[4 * i + blend.alphaByte] = uint8_t(a);
      TBytes want = dst, got = dst;
      blend.run(Plain(), src.data(), want.data(), a);
      blend.run(*table_, src.data(), got.data(), a);
      ASSERT_EQ(got, want) << blend.name << " a " << a;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LineVariants, ::testing::Values(SIMD_SSE41, SIMD_AVX2),
                         [](const auto& info) { return info.param == SIMD_SSE41 ? "Sse41" : "Avx2"; });

}  // namespace
