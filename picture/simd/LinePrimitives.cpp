/*
 * Looks up the table of line kernels for a level, keeps one bound for the process, and runs planes
 * through it line by line.
 */
#include "picture/simd/LinePrimitives.h"

#include "picture/simd/LineVariants.h"

const TLinePrimitives* LinePrimitivesAt(ESimdLevel level) {
  if (level > HostSimdLevel()) return nullptr;
  switch (level) {
    case SIMD_PLAIN: return &PlainLineTable();
    case SIMD_SSE41: return &Sse41LineTable();
    case SIMD_AVX2:
    case SIMD_AVX512: return &Avx2LineTable();
  }
  return nullptr;
}

const TLinePrimitives& LinePrimitives() {
  // SimdLevel() is at most HostSimdLevel(), so this lookup cannot give nullptr. The first call
  // also fixes the level, after which CapSimdLevel returns false.
  static const TLinePrimitives& table = *LinePrimitivesAt(SimdLevel());
  return table;
}

void SplitInterleavedLines(const uint8_t* src, int32_t srcStride, uint8_t* first, int32_t firstStride, uint8_t* second,
                           int32_t secondStride, uint32_t pairs, uint32_t lines) {
  const auto split = LinePrimitives().SplitLine;
  for (uint32_t y = 0; y < lines; ++y) {
    split(src, first, second, pairs);
    src += srcStride, first += firstStride, second += secondStride;
  }
}
