/*
 * Picks the table of line loops for a SIMD level the host can run; AVX-512 shares the AVX2 table,
 * and ResampleLoops keeps its first choice.
 */
#include "picture/scale/ResampleLoops.h"

const TResampleLoops* ResampleLoopsAt(ESimdLevel level) {
  if (level > HostSimdLevel()) return nullptr;
  switch (level) {
    case SIMD_PLAIN: return &PlainResampleLoops();
    case SIMD_SSE41: return &Sse41ResampleLoops();
    case SIMD_AVX2:
    case SIMD_AVX512: return &Avx2ResampleLoops();
  }
  return nullptr;
}

const TResampleLoops& ResampleLoops() {
  static const TResampleLoops& loops = *ResampleLoopsAt(SimdLevel());
  return loops;
}
