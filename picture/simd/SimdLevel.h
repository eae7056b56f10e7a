#pragma once
// Which vector variants the picture kernels run: the best the processor record reports,
// limited by a cap. The cap comes from FENWIX_SIMD_LEVEL (plain, sse4.1, avx2) or from
// CapSimdLevel before the first kernel is bound, so tests and benchmarks reach every
// variant the host has. AVX-512 (F and BW) is a level above AVX2 for the few kernels that
// gain from it; the others run their AVX2 variant there.

#include <cstdint>
#include <optional>
#include <string_view>

struct TCpuInformation;

enum ESimdLevel : uint8_t { SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2, SIMD_AVX512 };
inline constexpr int SIMD_LEVEL_COUNT = SIMD_AVX512 + 1;

// The best level a processor record supports, given whether the host runs AVX-512F and
// BW (which the record does not carry).
ESimdLevel SimdLevelOf(const TCpuInformation& info, bool avx512 = false);
// The host's best level, without the cap.
ESimdLevel HostSimdLevel();
// The level the dispatch tables are bound to: the host's, capped. Fixed on first call.
ESimdLevel SimdLevel();
// Lowers the level for the process; false once SimdLevel has been fixed.
bool CapSimdLevel(ESimdLevel cap);

const char* SimdLevelName(ESimdLevel level);
std::optional<ESimdLevel> SimdLevelFromName(std::string_view name);
