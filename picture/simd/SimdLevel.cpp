#include "picture/simd/SimdLevel.h"

#include "media/cpu/CpuInformation.h"
#include "media/cpu/SimdCap.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> gCap{SIMD_LEVEL_COUNT - 1};
std::once_flag gFixed;
ESimdLevel gLevel = SIMD_PLAIN;

}  // namespace

ESimdLevel SimdLevelOf(const TCpuInformation& info) {
  // The AVX2 kernels also use SSE4.1 instructions.
  if ((info.instruction_sets & CPU_AVX2) && (info.instruction_sets & CPU_SSE41)) return SIMD_AVX2;
  if (info.instruction_sets & CPU_SSE41) return SIMD_SSE41;
  return SIMD_PLAIN;
}

ESimdLevel HostSimdLevel() { return SimdLevelOf(CpuInformation()); }

ESimdLevel SimdLevel() {
  std::call_once(gFixed, [] {
    int level = std::min<int>(HostSimdLevel(), gCap.load());
    if (const auto cap = EnvironmentSimdCap())
      level = std::min<int>(level, *cap >= SIMD_CAP_AVX2    ? SIMD_AVX2
                                   : *cap >= SIMD_CAP_SSE41 ? SIMD_SSE41
                                                            : SIMD_PLAIN);
    gLevel = static_cast<ESimdLevel>(level);
    gCap = -1;
  });
  return gLevel;
}

bool CapSimdLevel(ESimdLevel cap) {
  int current = gCap.load();
  while (current >= 0)
    if (gCap.compare_exchange_weak(current, std::min<int>(current, cap))) return true;
  return false;
}

const char* SimdLevelName(ESimdLevel level) {
  switch (level) {
    case SIMD_PLAIN: return "plain";
    case SIMD_SSE41: return "sse4.1";
    case SIMD_AVX2: return "avx2";
  }
  return "plain";
}

std::optional<ESimdLevel> SimdLevelFromName(std::string_view name) {
  for (int l = 0; l < SIMD_LEVEL_COUNT; ++l)
    if (name == SimdLevelName(static_cast<ESimdLevel>(l))) return static_cast<ESimdLevel>(l);
  return std::nullopt;
}
