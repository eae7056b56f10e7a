// Line primitives over 4K-pixel lines, each variant the host has, in pixels per second
// (items), on noise so no branch of a blend is favoured.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "picture/simd/LinePrimitives.h"

namespace {

constexpr uint32_t kPixels = 4096;

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> b(n);
  std::mt19937 rng(seed);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

template <class F>
void Run(benchmark::State& state, ESimdLevel level, uint32_t srcBytes, uint32_t dstBytes, F&& op) {
  const TLinePrimitives* t = LinePrimitivesAt(level);
  if (!t) return state.SkipWithError("variant not available on this processor");
  const auto src = Noise(srcBytes, 1), alpha = Noise(srcBytes, 2);
  auto dst = Noise(dstBytes, 3);
  for (auto _ : state) {
    op(*t, src.data(), dst.data(), alpha.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}

void BM_BlendLine32Msb(benchmark::State& s, ESimdLevel l) {
  Run(s, l, 4 * kPixels, 4 * kPixels,
      [](auto& t, auto* src, auto* dst, auto*) { t.BlendLine32Msb(src, dst, kPixels); });
}
void BM_BlendLine32MasterMsb(benchmark::State& s, ESimdLevel l) {
  Run(s, l, 4 * kPixels, 4 * kPixels,
      [](auto& t, auto* src, auto* dst, auto*) { t.BlendLine32MasterMsb(src, dst, kPixels, 180); });
}
void BM_MixLine32(benchmark::State& s, ESimdLevel l) {
  Run(s, l, 4 * kPixels, 4 * kPixels, [](auto& t, auto* src, auto* dst, auto*) { t.MixLine32(src, dst, kPixels, 77); });
}
void BM_MixLine8(benchmark::State& s, ESimdLevel l) {
  Run(s, l, kPixels, kPixels, [](auto& t, auto* src, auto* dst, auto*) { t.MixLine8(src, dst, kPixels, 77); });
}
void BM_BlendLine8(benchmark::State& s, ESimdLevel l) {
  Run(s, l, kPixels, kPixels, [](auto& t, auto* src, auto* dst, auto* a) { t.BlendLine8(src, dst, kPixels, a); });
}
void BM_SubsampleLine2x2(benchmark::State& s, ESimdLevel l) {
  // kPixels outputs from two rows of twice as many bytes.
  Run(s, l, 4 * kPixels, kPixels,
      [](auto& t, auto* src, auto* dst, auto*) { t.SubsampleLine(src, dst, kPixels, 2 * kPixels, 1, 1); });
}
void BM_SplitLine(benchmark::State& s, ESimdLevel l) {
  Run(s, l, 2 * kPixels, 2 * kPixels,
      [](auto& t, auto* src, auto* dst, auto*) { t.SplitLine(src, dst, dst + kPixels, kPixels); });
}

void Register() {
  using TBench = void (*)(benchmark::State&, ESimdLevel);
  const std::pair<const char*, TBench> benches[] = {{"BlendLine32Msb", BM_BlendLine32Msb},
                                                    {"BlendLine32MasterMsb", BM_BlendLine32MasterMsb},
                                                    {"MixLine32", BM_MixLine32},
                                                    {"MixLine8", BM_MixLine8},
                                                    {"BlendLine8", BM_BlendLine8},
                                                    {"SubsampleLine2x2", BM_SubsampleLine2x2},
                                                    {"SplitLine", BM_SplitLine}};
  for (const auto& [name, bench] : benches)
    for (ESimdLevel level : {SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2})
      benchmark::RegisterBenchmark((std::string(name) + "/" + SimdLevelName(level)).c_str(), bench, level);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
