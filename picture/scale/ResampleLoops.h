#pragma once
// The per-line loops of the resampler, bound once to the variant SimdLevel() names.
// Every variant accumulates in 32 bits and truncates, so all give the plain loops' values
// exactly.
//
// Vertical pass (THLineProc): one output line of 16-bit values from the source lines of one
// one-lane descriptor (positions are byte offsets from src, weights in 64ths).
// Horizontal pass (TVLineProc): one output line of bytes (or 15-bit pixels) from a 16-bit
// line and a horizontal bank; positions index src in 16-bit elements. Copies (the VCopy
// loops) take the place of the horizontal pass when the width does not change.
// Source lines of the horizontal pass must be readable for 16 bytes past their last value.

#include "picture/scale/FilterBank.h"
#include "picture/simd/SimdLevel.h"

#include <cstdint>

using THLineProc = void (*)(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* ClusterH);
using TVLineProc = void (*)(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor* ClusterW,
                            int32_t ClipL, int32_t ClipH);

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
