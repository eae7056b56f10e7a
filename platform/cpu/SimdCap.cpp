#include "platform/cpu/SimdCap.h"

#include <cstdlib>

std::optional<ESimdCap> SimdCapFromName(std::string_view name) {
  static constexpr std::string_view kNames[] = {"plain", "sse2", "sse4.1", "avx", "avx2"};
  for (int i = 0; i <= SIMD_CAP_AVX2; ++i)
    if (name == kNames[i]) return ESimdCap(i);
  return std::nullopt;
}

std::optional<ESimdCap> EnvironmentSimdCap() {
  const char* text = std::getenv("FENWIX_SIMD_LEVEL");
  return text ? SimdCapFromName(text) : std::nullopt;
}
