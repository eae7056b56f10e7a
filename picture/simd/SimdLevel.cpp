/*
 * Settles one SIMD level for the process, the lowest of what the host runs, what CapSimdLevel
 * asked for and what the environment allows. Caps count until the first SimdLevel call; after it
 * the level stays put.
 */
#include "picture/simd/SimdLevel.h"

#include "platform/cpu/CpuInformation.h"
#include "platform/cpu/SimdCap.h"

#include <atomic>
#include <mutex>

namespace {

// Starts at the top level, which limits nothing; -1 means the level is fixed and further caps are
// refused.
std::atomic<int> gCap{SIMD_LEVEL_COUNT - 1};
std::once_flag gFixed;
ESimdLevel gLevel = SIMD_PLAIN;

}  // namespace

ESimdLevel SimdLevelOf(const TCpuInformation& info, bool avx512) {
  // The AVX2 kernels also use SSE4.1 instructions, and the AVX-512 ones fall back on AVX2.
  if ((info.instruction_sets & CPU_AVX2) && (info.instruction_sets & CPU_SSE41))
    return avx512 ? SIMD_AVX512 : SIMD_AVX2;
  if (info.instruction_sets & CPU_SSE41) return SIMD_SSE41;
  return SIMD_PLAIN;
}

// The builtin also checks that the system saves the 512-bit state.
ESimdLevel HostSimdLevel() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return SimdLevelOf(CpuInformation(), avx512);
}

ESimdLevel SimdLevel() {
  std::call_once(gFixed, [] {
    int level = std::min<int>(HostSimdLevel(), gCap.load());
    // An environment cap maps to AVX2 at most, so setting one rules out SIMD_AVX512.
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
  // Taking the minimum means a later, higher cap cannot undo a lower one. A failed exchange
  // reloads current, so the loop ends with false if the level was fixed meanwhile.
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
    case SIMD_AVX512: return "avx512bw";
  }
  return "plain";
}

std::optional<ESimdLevel> SimdLevelFromName(std::string_view name) {
  // Matches exactly against SimdLevelName, so a new level needs its name added only there.
  for (int l = 0; l < SIMD_LEVEL_COUNT; ++l)
    if (name == SimdLevelName(static_cast<ESimdLevel>(l))) return static_cast<ESimdLevel>(l);
  return std::nullopt;
}
