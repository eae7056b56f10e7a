#pragma once
// Which build of the audio kernels runs: chosen once from the processor record, and
// capped by SetAudioKernelCap or the environment variable FENWIX_SIMD_LEVEL
// ("plain", "sse2", "sse4.1", "avx", "avx2") so tests and benchmarks can run every variant the
// host has. Filters read the level in their Init.

#include <cstdint>
#include <optional>
#include <string_view>

enum TAudioKernelLevel : uint8_t { AKL_PLAIN, AKL_SSE2, AKL_SSE41, AKL_AVX, AKL_AVX2 };

// What the processor can run.
TAudioKernelLevel HostAudioKernelLevel();
// The host's level, held under the cap.
TAudioKernelLevel AudioKernelLevel();
// Null lifts the cap (back to the environment's, if any).
void SetAudioKernelCap(std::optional<TAudioKernelLevel> cap);

const char* AudioKernelLevelName(TAudioKernelLevel level);
std::optional<TAudioKernelLevel> AudioKernelLevelFromName(std::string_view name);
