// The PCM converters: the plain rules on extreme values, and every vector variant the
// host runs against the plain one on awkward lengths and unaligned buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "media/pcm/PcmConverters.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min(), kMax32 = std::numeric_limits<int32_t>::max();

// Counts up through the enum values, so it relies on the levels being declared in rising order.
std::vector<EPcmLevel> HostLevels() {
  std::vector<EPcmLevel> levels;
  for (int l = PCM_PLAIN; l <= HostPcmLevel(); ++l) levels.push_back(static_cast<EPcmLevel>(l));
  return levels;
}

TEST(PcmConverters, PlainRulesAtTheExtremes) {
  const TPcmConverters& c = PcmConvertersFor(PCM_PLAIN);
  // Scaled by 32768, 2.0 and infinity pass the top and are held to 32767, NaN goes to -32768, and
  // the last two become 0.5 and 1.5, which round to the even 0 and 2.
  const std::vector<float> floats = {1.0f, -1.0f, 0.5f, 2.0f, -3.0f, kNaN, kInf, -kInf, 0.5f / 32768, 1.5f / 32768};
  const std::vector<int16_t> shorts = {32767, -32768, 16384, 32767, -32768, -32768, 32767, -32768, 0, 2};
  std::vector<int16_t> out(floats.size());
  EXPECT_EQ(c.float_to_s16(floats.data(), out.data(), floats.size()), floats.data() + floats.size());
  EXPECT_EQ(out, shorts);

  // The shift rounds down, so -1 stays -1 while 65535 gives 0; 1 << 30 gives 16384 as an integer
  // and 0.5 as a float.
  const std::vector<int32_t> ints = {kMin32, kMax32, -1, 65535, 1 << 30};
  std::vector<int16_t> out16(ints.size());
  c.s32_to_s16(ints.data(), out16.data(), ints.size());
  EXPECT_EQ(out16, (std::vector<int16_t>{-32768, 32767, -1, 0, 16384}));
  std::vector<float> outf(ints.size());
  c.s32_to_float(ints.data(), outf.data(), ints.size());
  EXPECT_EQ(outf[0], -1.0f);
  EXPECT_EQ(outf[4], 0.5f);
  const std::vector<int16_t> s16 = {-32768, 16384, 1};
  c.s16_to_float(s16.data(), outf.data(), s16.size());
  EXPECT_EQ(outf[0], -1.0f);
  EXPECT_EQ(outf[1], 0.5f);
  EXPECT_EQ(outf[2], 1.0f / 32768);
}

// The surround pair goes out of phase: less on the left, more on the right; loud input
// is held to 16 bits rather than wrapped.
TEST(PcmConverters, DownmixSurroundSignAndSaturation) {
  // In the first row each surround is 2048 after its shift, hence -4096 and 4096. The second sets
  // LFE to its maximum to show that it is dropped. In the third the left sum is 32767 + 16383 +
  // 32768 = 81918 and is held, while the right is 32767 + 16383 - 32768 = 16382.
  const struct {
    int32_t frame[6];
    int16_t left, right;
  } rows[] = {
      {{0, 0, 0, 0, 1 << 28, 1 << 28}, -4096, 4096},
      {{1 << 20, 1 << 21, 1 << 22, kMax32, 0, 0}, 16 + 32, 32 + 32},
      {{kMax32, kMax32, kMax32, 0, kMin32, kMin32}, 32767, 16382},
      {{kMin32, kMin32, kMin32, 0, kMax32, kMax32}, -32768, -16386},
  };
  for (EPcmLevel level : HostLevels()) {
    SCOPED_TRACE(PcmLevelName(level));
    for (const auto& r : rows) {
      // Four copies, so the vector path runs, then one for the tail.
      std::vector<int32_t> in;
      for (int i = 0; i < 5; ++i) in.insert(in.end(), r.frame, r.frame + 6);
      std::vector<int16_t> out(10);
      EXPECT_EQ(PcmConvertersFor(level).downmix_s32_6_to_s16_2(in.data(), out.data(), 5), in.data() + 30);
      for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(out[2 * i], r.left) << i;
        EXPECT_EQ(out[2 * i + 1], r.right) << i;
      }
    }
  }
}

// Only declared, so a sample type without a specialisation below fails at link time.
template <class T>
std::vector<T> Random(std::mt19937& rng, size_t n);

template <>
std::vector<int32_t> Random(std::mt19937& rng, size_t n) {
  std::vector<int32_t> v(n);
  for (auto& x : v) x = static_cast<int32_t>(rng());
  if (n > 2) v[0] = kMin32, v[1] = kMax32;
  return v;
}

template <>
std::vector<int16_t> Random(std::mt19937& rng, size_t n) {
  std::vector<int16_t> v(n);
  for (auto& x : v) x = static_cast<int16_t>(rng());
  if (n > 2) v[0] = -32768, v[1] = 32767;
  return v;
}

template <>
std::vector<float> Random(std::mt19937& rng, size_t n) {
  // The range goes past 1 on both sides so that some values need holding: 1.2 scales to about
  // 39322.
  std::uniform_real_distribution<float> d(-1.2f, 1.2f);
  std::vector<float> v(n);
  for (auto& x : v) x = d(rng);
  const float extremes[] = {kNaN, kInf, -kInf, 1.0f, -1.0f, 0.5f / 32768, 70000.0f, -1e30f};
  // The stride of 3 spreads the extremes: ten values take them at 0, 3, 6, 9, 2, 5, 8 and 1. On
  // short vectors a later one may replace an earlier one. An empty vector skips the loop, so the
  // remainder by n is never taken with n at zero.
  for (size_t i = 0; i < std::min(n, std::size(extremes)); ++i) v[i * 3 % n] = extremes[i];
  return v;
}

// One converter of a variant against the plain one: from an unaligned start, over
// every length up to a few vector steps, with guard values after the end untouched.
template <class Src, class Dst>
void ExpectAgrees(const Src* (*variant)(const Src*, Dst*, size_t), const Src* (*plain)(const Src*, Dst*, size_t),
                  size_t per_item, const char* what) {
  SCOPED_TRACE(what);
  std::mt19937 rng(7);
  for (size_t n = 0; n <= 41; ++n) {
    const std::vector<Src> src = Random<Src>(rng, n * per_item + 1);
    // Six values per item marks the downmix, which writes two samples for each frame.
    const size_t out_size = n * (per_item == 6 ? 2 : 1);
    // One guard slot lies on each side of the output. Both buffers start as 42 throughout, so a
    // stray write by the variant alone shows in the comparison.
    std::vector<Dst> a(out_size + 2, Dst{42}), b(out_size + 2, Dst{42});
    EXPECT_EQ(variant(src.data() + 1, a.data() + 1, n), src.data() + 1 + n * per_item);
    plain(src.data() + 1, b.data() + 1, n);
    // A failed ASSERT leaves this function only, so the caller still checks the next converter.
    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Dst))) << n;  // bit for bit, guards too
  }
}

TEST(PcmConverters, EveryVariantAgreesWithPlain) {
  const TPcmConverters& plain = PcmConvertersFor(PCM_PLAIN);
  for (EPcmLevel level : HostLevels()) {
    SCOPED_TRACE(PcmLevelName(level));
    const TPcmConverters& v = PcmConvertersFor(level);
    ExpectAgrees(v.float_to_s16, plain.float_to_s16, 1, "float to s16");
    ExpectAgrees(v.s32_to_s16, plain.s32_to_s16, 1, "s32 to s16");
    ExpectAgrees(v.downmix_s32_6_to_s16_2, plain.downmix_s32_6_to_s16_2, 6, "downmix");
    ExpectAgrees(v.s32_to_float, plain.s32_to_float, 1, "s32 to float");
    ExpectAgrees(v.s16_to_float, plain.s16_to_float, 1, "s16 to float");
  }
}

// The binding lasts for the process, so this has to run before anything else there calls
// PcmConverters; the tests above go through PcmConvertersFor, which binds nothing.
TEST(PcmConverters, TheCapHoldsUntilTheFirstBinding) {
  EXPECT_EQ(PcmLevelFromName("sse4.1"), PCM_SSE41);
  EXPECT_EQ(PcmLevelFromName("avx9"), std::nullopt);
  ASSERT_TRUE(CapPcmLevel(PCM_PLAIN));
  EXPECT_EQ(&PcmConverters(), &PcmConvertersFor(PCM_PLAIN));
  // Refused although the cap equals the bound level: once bound, the argument is not looked at.
  EXPECT_FALSE(CapPcmLevel(PCM_PLAIN));
}

}  // namespace
