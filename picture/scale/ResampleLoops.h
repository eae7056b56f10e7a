#pragma once
// The per-line loops of the resampler, bound once to the variant SimdLevel() names.
// Every variant accumulates in 32 bits, so all give the plain loops' values exactly.
//
// The horizontal pass runs first, once per source line, so the vertical pass reads lines
// that are already the output's width.
// Horizontal pass (TVLineProc): one line of 16-bit values in 64ths (saturated) from one source
// line of bytes (or 15-bit pixels) and a horizontal bank whose positions are byte offsets into
// Src. Copies (the VCopy loops) widen a line whose width does not change. Src must be
// readable past its last value for RESAMPLE_READ_SLACK bytes plus the bank's filter_tap_count
// pixels.
// Vertical pass (THLineProc): one output line of Width pixels from the 16-bit lines of one
// one-lane descriptor, Lines[k] for its tap k; the sum is rounded, shifted by 12 and clipped.
#include "picture/scale/FilterBank.h"
#include "picture/simd/SimdLevel.h"

#include <cstdint>

inline constexpr int32_t RESAMPLE_READ_SLACK = 32;

using THLineProc = void (*)(const int16_t* const* Lines, uint8_t* Dst, int32_t Width, const TFilterDescriptor* ClusterH,
                            int32_t ClipL, int32_t ClipH);
using TVLineProc = void (*)(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* ClusterW);

struct TResampleLoops {
  THLineProc PlanarHLine, Rgb15HLine, Rgb24HLine, Rgb32HLine;
  TVLineProc PlanarVLine, PlanarVCopy;
  TVLineProc Rgb15VLine, Rgb15VCopy;
  TVLineProc Rgb24VLine, Rgb24VCopy;
  TVLineProc Rgb32VLine, Rgb32VCopy;
  // Filters per descriptor of the horizontal banks these loops read.
  uint8_t PlanarLanes, Rgb24Lanes, Rgb32Lanes;
};

// The loops of SimdLevel(), chosen on first use.
const TResampleLoops& ResampleLoops();
// The loops of one level; nullptr when the host cannot run it. For tests and benchmarks.
const TResampleLoops* ResampleLoopsAt(ESimdLevel level);

// Tables of each variant, for the binder.
const TResampleLoops& PlainResampleLoops();
const TResampleLoops& Sse41ResampleLoops();
const TResampleLoops& Avx2ResampleLoops();
