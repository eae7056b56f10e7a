#pragma once
// Whole-buffer PCM sample converters, a plain and vector variants of each. The variants
// are bound once from the processor record, under a cap (CapPcmLevel, or the environment
// variable FENWIX_SIMD_LEVEL) so tests reach every variant the
// host has. Each converter answers the source advanced past what it read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum EPcmLevel : uint8_t { PCM_PLAIN, PCM_SSE2, PCM_SSE41 };

struct TPcmConverters {
  // x × 32768 rounded to nearest, held to -32768..32767 (NaN gives -32768).
  const float* (*float_to_s16)(const float* src, int16_t* dst, size_t count);
  // x >> 16.
  const int32_t* (*s32_to_s16)(const int32_t* src, int16_t* dst, size_t count);
  // Frames of FL, FR, C, LFE, SL, SR to stereo, LFE dropped and the surround pair in
  // opposite phase on the two sides: FL/FR >> 16, plus C >> 17, less (left) or plus
  // (right) SL >> 17 + SR >> 17, held to 16 bits. count is in frames.
  const int32_t* (*downmix_s32_6_to_s16_2)(const int32_t* src, int16_t* dst, size_t count);
  // x × 2^-31.
  const int32_t* (*s32_to_float)(const int32_t* src, float* dst, size_t count);
  // x × 2^-15.
  const int16_t* (*s16_to_float)(const int16_t* src, float* dst, size_t count);
};

// The converters of one level; a level above the host's is not to be called.
const TPcmConverters& PcmConvertersFor(EPcmLevel level);
// The best level the processor runs.
EPcmLevel HostPcmLevel();
// The converters bound for the process: the host's level under the cap, fixed on first call.
const TPcmConverters& PcmConverters();
// Lowers the level for the process; false once PcmConverters has been bound.
bool CapPcmLevel(EPcmLevel cap);

const char* PcmLevelName(EPcmLevel level);
std::optional<EPcmLevel> PcmLevelFromName(std::string_view name);
