// Raw Mode 1 sectors (header, EDC, P, Q, scrambling) per second for each kernel
// variant, against a plain copy of the same 2352 bytes in the same run.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>

#include "image/cd/CdSector.h"
#include "image/cd/CdSectorKernels.h"

namespace {

using fenwix::image::TCdSectorKernels;

std::array<std::uint8_t, kRawSectorSize> Payload() {
  std::array<std::uint8_t, kRawSectorSize> s{};
  std::mt19937 rng(1);
  for (auto& b : s) b = static_cast<std::uint8_t>(rng());
  return s;
}

// The same steps BuildRawSector takes for kind 1, through one variant's kernels.
void BuildMode1(const TCdSectorKernels& k, std::uint8_t* s, std::int32_t address) {
  static const std::uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  std::memcpy(s, sync, 12);
  WriteRawSectorHeader(TRawSector(s, kRawSectorSize), kCdSectorMode1, address);
  const std::uint32_t edc = k.Edc(s, 2064);
  for (int i = 0; i < 4; ++i) s[2064 + i] = static_cast<std::uint8_t>(edc >> (8 * i));
  std::memset(s + 2068, 0, 8);
  k.PParity(s);
  k.QParity(s);
  k.Scramble(s, 585);
}

void BM_Mode1Sector(benchmark::State& state, const TCdSectorKernels* k) {
  auto sector = Payload();
  std::int32_t address = 150;
  for (auto _ : state) {
    BuildMode1(*k, sector.data(), address++);
    benchmark::DoNotOptimize(sector.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Memcpy(benchmark::State& state) {
  const auto source = Payload();
  std::array<std::uint8_t, kRawSectorSize> target{};
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kRawSectorSize);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BuildRawSector(benchmark::State& state) {
  auto sector = Payload();
  std::int32_t address = 150;
  for (auto _ : state) {
    BuildRawSector(sector, kCdSectorMode1, address++);
    ScrambleRawSector(sector, false, kRawSectorSize);
    benchmark::DoNotOptimize(sector.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// One kernel of one variant alone, to show where a sector's time goes.
enum class TPart { Edc, P, Q, Scramble };
void BM_Part(benchmark::State& state, const TCdSectorKernels* k, TPart part) {
  auto sector = Payload();
  for (auto _ : state) {
    switch (part) {
      case TPart::Edc: benchmark::DoNotOptimize(k->Edc(sector.data(), 2064)); break;
      case TPart::P: k->PParity(sector.data()); break;
      case TPart::Q: k->QParity(sector.data()); break;
      case TPart::Scramble: k->Scramble(sector.data(), 585); break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

const int kRegistered = [] {
  for (const TCdSectorKernels* k : fenwix::image::CdSectorKernelVariants())
    benchmark::RegisterBenchmark((std::string("Mode1Sector/") + k->Name).c_str(), BM_Mode1Sector, k);
  for (const TCdSectorKernels* k : fenwix::image::CdSectorKernelVariants())
    for (const auto& [name, part] : {std::pair{"Edc", TPart::Edc}, std::pair{"PParity", TPart::P},
                                     std::pair{"QParity", TPart::Q}, std::pair{"Scramble", TPart::Scramble}})
      benchmark::RegisterBenchmark((std::string(name) + "/" + k->Name).c_str(), BM_Part, k, part);
  benchmark::RegisterBenchmark("Mode1Sector/BuildRawSector(active)", BM_BuildRawSector);
  benchmark::RegisterBenchmark("Memcpy2352", BM_Memcpy);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
