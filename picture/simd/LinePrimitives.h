#pragma once
// The per-line kernels of the picture code. Callers go through LinePrimitives(), bound once
// to the variant SimdLevel() names; every variant gives the plain variant's bytes exactly.
// Pointers need no alignment; counts of 0 do nothing.

#include "picture/simd/SimdLevel.h"

#include <cstdint>

using TSubSampleProc = void (*)(const uint8_t* src, uint8_t* dst, uint32_t count, int32_t srcStride, uint32_t xShift,
                                uint32_t yShift);

struct TLinePrimitives {
  // Overlap allowed.
  void (*MoveLine)(const uint8_t* src, uint8_t* dst, uint32_t bytes);
  // value holds the 16-bit cell in both halves.
  void (*FillLine16)(uint8_t* dst, uint32_t cells, uint32_t value);
  // Three low bytes of value, little-endian, per pixel.
  void (*FillLine24)(uint8_t* dst, uint32_t pixels, uint32_t value);
  void (*FillLine32)(uint8_t* dst, uint32_t pixels, uint32_t value);
  // Byte number channel (0..3) of every 4-byte pixel.
  void (*SetChannel32)(uint8_t* dst, uint32_t pixels, uint32_t channel, uint8_t value);
  // Alpha from the top byte (Msb) or the low byte (Lsb) of each source pixel.
  void (*BlendLine32Msb)(const uint8_t* src, uint8_t* dst, uint32_t pixels);
  void (*BlendLine32Lsb)(const uint8_t* src, uint8_t* dst, uint32_t pixels);
  // weight 0..254; 255 copies the source.
  void (*MixLine32)(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t weight);
  void (*BlendLine32MasterMsb)(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t master);
  void (*BlendLine32MasterLsb)(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t master);
  void (*BlendLine8)(const uint8_t* src, uint8_t* dst, uint32_t bytes, const uint8_t* alpha);
  // weight 0 leaves the line, 255 copies the source.
  void (*MixLine8)(const uint8_t* src, uint8_t* dst, uint32_t bytes, uint8_t weight);
  void (*BlendLine8Master)(const uint8_t* src, uint8_t* dst, uint32_t bytes, const uint8_t* alpha, uint8_t master);
  // Averages (rounded down) of 2^xShift x 2^yShift blocks; only (0,0) (0,1) (1,0) (1,1) (2,0)
  // (2,2) write anything.
  TSubSampleProc SubsampleLine;
  // Even bytes to first, odd bytes to second.
  void (*SplitLine)(const uint8_t* src, uint8_t* first, uint8_t* second, uint32_t pairs);
};

// The table bound to SimdLevel(), filled on first use.
const TLinePrimitives& LinePrimitives();
// The table of one level; nullptr when the host cannot run it. For tests and benchmarks.
const TLinePrimitives* LinePrimitivesAt(ESimdLevel level);

// SplitLine over lines, each pointer advancing by its own stride.
void SplitInterleavedLines(const uint8_t* src, int32_t srcStride, uint8_t* first, int32_t firstStride, uint8_t* second,
                           int32_t secondStride, uint32_t pairs, uint32_t lines);
