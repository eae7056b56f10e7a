#pragma once
// The one cap on every vector kernel of the suite: FENWIX_SIMD_LEVEL names the widest
// instruction set the kernels may use, so tests and benchmarks can run each variant the
// host has. Each kernel family maps it onto its own variants.
#include <cstdint>
#include <optional>
#include <string_view>

enum ESimdCap : uint8_t { SIMD_CAP_PLAIN, SIMD_CAP_SSE2, SIMD_CAP_SSE41, SIMD_CAP_AVX, SIMD_CAP_AVX2 };

// "plain", "sse2", "sse4.1", "avx", "avx2"; none for any other text.
std::optional<ESimdCap> SimdCapFromName(std::string_view name);
// The cap FENWIX_SIMD_LEVEL sets; none when it is unset or names no level.
std::optional<ESimdCap> EnvironmentSimdCap();
