// AVX2 build of the hot loops, only called on processors that report AVX2. The
// instruction set is switched on after the shared headers, so that no inline function
// they define is compiled for AVX2 and then picked by the linker for everyone.

#include <cstring>

#include "image/cd/CdSectorKernels.h"
#include "image/cd/CdSectorTables.h"

#pragma GCC target("avx2")
#include <immintrin.h>

namespace fenwix::image {
namespace {

struct V256 {
  using T = __m256i;
  static constexpr std::size_t Width = 32;
  static T Zero() { return _mm256_setzero_si256(); }
  static T Splat(char c) { return _mm256_set1_epi8(c); }
  static T Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
  static void Store(std::uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
  static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Add(T a, T b) { return _mm256_add_epi8(a, b); }
  static T HighBitMask(T x) { return _mm256_cmpgt_epi8(_mm256_setzero_si256(), x); }
  static T SwapBytes(T x) { return _mm256_or_si256(_mm256_slli_epi16(x, 8), _mm256_srli_epi16(x, 8)); }
};

#include "image/cd/CdSectorSimd.inc"

}  // namespace

const TCdSectorKernels kCdSectorKernelsAvx2 = {
    "avx2", EdcSliced, PParityVector<V256>, QParityVector<V256>, ScrambleVector<V256>, SwapVector<V256>};

}  // namespace fenwix::image
