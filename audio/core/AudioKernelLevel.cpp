/*
 * Picks the instruction-set level for the audio kernels: the host's best, lowered by a cap set at
 * run time or, without one, by the environment's. Host and environment are read once and kept; the
 * run-time cap is atomic, and a change shows at the next AudioKernelLevel call.
 */
#include "audio/core/AudioKernelLevel.h"

#include <atomic>

#include "platform/cpu/CpuInformation.h"
#include "platform/cpu/SimdCap.h"

namespace {

static_assert(int(AKL_AVX2) == int(SIMD_CAP_AVX2), "the audio levels follow the suite's cap");

constexpr const char* kNames[] = {"plain", "sse2", "sse4.1", "avx", "avx2"};
// Lies below the indices of kNames, so a cap of plain, index 0, still counts as set.
constexpr int kNoCap = -1;

std::atomic<int>& Cap() {
  static std::atomic<int> cap{kNoCap};
  return cap;
}

std::optional<TAudioKernelLevel> EnvironmentCap() {
  static const std::optional<TAudioKernelLevel> cap = []() -> std::optional<TAudioKernelLevel> {
    const auto cap = EnvironmentSimdCap();
    return cap ? std::optional(TAudioKernelLevel(*cap)) : std::nullopt;
  }();
  return cap;
}

}  // namespace

TAudioKernelLevel HostAudioKernelLevel() {
  static const TAudioKernelLevel level = [] {
#if defined(__x86_64__) || defined(__i386__)
    const uint16_t sets = CpuInformation().instruction_sets;
    if (sets & CPU_AVX2) return AKL_AVX2;
    if (sets & CPU_AVX) return AKL_AVX;
    if (sets & CPU_SSE41) return AKL_SSE41;
    if (sets & CPU_SSE2) return AKL_SSE2;
#endif
    return AKL_PLAIN;
  }();
  return level;
}

TAudioKernelLevel AudioKernelLevel() {
  TAudioKernelLevel level = HostAudioKernelLevel();
  const int cap = Cap().load();
  // A set cap replaces the environment's even when it is higher: with avx2 set and sse2 in the
  // environment, an AVX2 host gets avx2. Neither raises the level above the host's.
  if (cap != kNoCap) {
    if (cap < level) level = TAudioKernelLevel(cap);
  } else if (const auto environment = EnvironmentCap(); environment && *environment < level) {
    level = *environment;
  }
  return level;
}

void SetAudioKernelCap(std::optional<TAudioKernelLevel> cap) { Cap().store(cap ? int(*cap) : kNoCap); }

const char* AudioKernelLevelName(TAudioKernelLevel level) { return level <= AKL_AVX2 ? kNames[level] : "?"; }

std::optional<TAudioKernelLevel> AudioKernelLevelFromName(std::string_view name) {
  for (int i = 0; i <= AKL_AVX2; ++i)
    if (name == kNames[i]) return TAudioKernelLevel(i);
  return std::nullopt;
}
