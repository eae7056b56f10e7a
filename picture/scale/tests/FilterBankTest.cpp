// Bank layout, the edge and normalisation rules, and a property check over random geometries.
#include <gtest/gtest.h>

#include <random>

#include "picture/scale/FilterBank.h"
#include "picture/scale/QelKernels.h"

namespace {

// (position, weight) pairs of filter i.
std::vector<std::pair<int, int>> Taps(const TFilterBank& bank, int i) {
  // Filters are stored in groups: with 8 per descriptor, filter 10 is lane 2 of descriptor 1. Zero
  // weights are dropped, so padding taps do not show up in the expected lists.
  const TFilterDescriptor& d = bank.filters[i / bank.filter_per_desc];
  std::vector<std::pair<int, int>> taps;
  for (int k = 0; k < d.max_tap; ++k)
    if (d.Weight(k, i % d.n_filter) != 0) taps.emplace_back(d.Position(k, i % d.n_filter), d.Weight(k, i % d.n_filter));
  return taps;
}

using TTaps = std::vector<std::pair<int, int>>;

TEST(FilterBank, NoOutputsGivesAClearedBankAndFalse) {
  TFilterBank bank;
  EXPECT_FALSE(BuildFilterBank(0, 9, 0, 1, TQelLinearKernel(), 1, 1, bank, 6));
  EXPECT_EQ(bank.filters, nullptr);
  EXPECT_EQ(bank.desc_count, 0);
}

TEST(FilterBank, OneSampleSourceGivesWeight64) {
  TFilterBank bank;
  // Positions are sample index times stride, so sample 5 at stride 100 reads 500. The last
  // argument, 6, sets the weight sum to 1 << 6 = 64. Seven filters fit into one descriptor of 8
  // lanes.
  ASSERT_TRUE(BuildFilterBank(5, 5, 7, 7, TQelLanczosKernel(), 100, 8, bank, 6));
  EXPECT_EQ(bank.desc_count, 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Taps(bank, i), (TTaps{{500, 64}}));
}

TEST(FilterBank, FastLinearTwoToFourRepeatsTheEdges) {
  TFilterBank bank;
  // Output 0 is centred at (0 + 0.5) / 2 - 0.5 = -0.25, which weighs sample -1 with 16 and sample
  // 0 with 48. The missing sample repeats the edge, so sample 0 gets 64.
  ASSERT_TRUE(BuildFilterBank(0, 1, 4, 2, TQelFastLinearKernel(), 1, 1, bank, 6));
  EXPECT_EQ(bank.filter_tap_count, 2);
  EXPECT_EQ(Taps(bank, 0), (TTaps{{0, 64}}));
  EXPECT_EQ(Taps(bank, 1), (TTaps{{0, 48}, {1, 16}}));
  EXPECT_EQ(Taps(bank, 2), (TTaps{{0, 16}, {1, 48}}));
  EXPECT_EQ(Taps(bank, 3), (TTaps{{1, 64}}));
}

TEST(FilterBank, BoxFourToTwoHalvesEachPair) {
  TFilterBank bank;
  ASSERT_TRUE(BuildFilterBank(0, 3, 2, 0.5f, TQelBoxKernel(), 3, 2, bank, 6));
  EXPECT_EQ(Taps(bank, 0), (TTaps{{0, 32}, {3, 32}}));
  EXPECT_EQ(Taps(bank, 1), (TTaps{{6, 32}, {9, 32}}));
}

TEST(FilterBank, EveryFilterSumsTo64OnConsecutiveSamplesWithinTheSource) {
  // The fixed seed gives the same geometries on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int run = 0; run < 400; ++run) {
    const int first = int(rng() % 5), count = 1 + int(rng() % 300), out = 1 + int(rng() % 300);
    const int stride = 1 + int(rng() % 5), lanes = 1 << (rng() % 4);
    auto kernel = CreateKernel(int(rng() % KERNEL_CLASS_COUNT));
    // Widths from 0 to 3 in steps of a half, including the degenerate 0.
    if (auto* sinh = dynamic_cast<TQELSinshKernel*>(kernel.get())) sinh->SetWidth(float(rng() % 7) / 2);
    TFilterBank bank;
    ASSERT_TRUE(BuildFilterBank(first, first + count - 1, out, float(out) / count, *kernel, stride, lanes, bank, 6));
    for (int i = 0; i < out; ++i) {
      int sum = 0;
      for (auto [p, w] : Taps(bank, i)) {
        sum += w;
        ASSERT_GE(p, first * stride);
        ASSERT_LE(p, (first + count - 1) * stride);
        ASSERT_EQ(p % stride, 0);
      }
      // The sum must be exact despite rounding each weight, or a flat area would change its
      // brightness.
      ASSERT_EQ(sum, 64) << kernel->ClassName() << ' ' << count << "->" << out << " filter " << i;
      // Consecutive samples up to the last weight: the vector loops read them so.
      const TFilterDescriptor& d = bank.filters[i / bank.filter_per_desc];
      const int f = i % d.n_filter;
      // Taps after the last non-zero weight are padding, and their positions are not checked.
      int last = 0;
      for (int k = 0; k < d.max_tap; ++k)
        if (d.Weight(k, f) != 0) last = k;
      for (int k = 1; k <= last; ++k) ASSERT_EQ(d.Position(k, f), d.Position(0, f) + k * stride) << i;
    }
    for (int g = 0; g < bank.desc_count; ++g) ASSERT_LE(bank.filters[g].max_tap, bank.filter_tap_count);
  }
}

TEST(FilterBank, BuildsAddToTheKernelsTime) {
  TQelCubicKernel k;
  TFilterBank bank;
  ASSERT_TRUE(BuildFilterBank(0, 999, 300, 0.3f, k, 1, 1, bank, 6));
  EXPECT_GT(k.Build_Time(), 0);
  k.ResetBuildTime();
  EXPECT_EQ(k.Build_Time(), 0);
}

}  // namespace
