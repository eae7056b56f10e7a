#pragma once
// Ratios of paired runs: each pair times this system and a contender back to back,
// so that load from elsewhere on the machine falls on both alike. The median and the
// smallest of the per-pair ratios (ours / theirs) are reported.

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fenwix::bench {

struct TRatios {
  double median = 0, min = 0;
};

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ours[i] and theirs[i] come from pair i.
inline TRatios PairRatios(const std::vector<double>& ours, const std::vector<double>& theirs) {
  std::vector<double> r;
  for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
    if (theirs[i] > 0) r.push_back(ours[i] / theirs[i]);
  if (r.empty()) return {};
  return {Median(r), *std::min_element(r.begin(), r.end())};
}

inline void PrintRatioHeader() {
  std::printf("%-28s %-16s %12s %12s %10s %10s\n", "case", "against", "ours", "theirs", "median", "min");
}

// ours and theirs in the same unit, unit naming it.
inline void PrintRatioRow(const char* what, const char* against, const std::vector<double>& ours,
                          const std::vector<double>& theirs, const char* unit) {
  const TRatios r = PairRatios(ours, theirs);
  std::printf("%-28s %-16s %9.2f %-2s %9.2f %-2s %10.3f %10.3f\n", what, against, Median(ours), unit, Median(theirs),
              unit, r.median, r.min);
  std::fflush(stdout);
}

}  // namespace fenwix::bench
