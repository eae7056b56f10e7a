// SSE2 build of the hot loops (the x86-64 baseline).

#include <emmintrin.h>

#include "image/cd/CdSectorKernels.h"
#include "image/cd/CdSectorTables.h"

#include <cstring>

namespace fenwix::image {
namespace {

struct V128 {
  using T = __m128i;
  static constexpr std::size_t Width = 16;
  static T Zero() { return _mm_setzero_si128(); }
  static T Splat(char c) { return _mm_set1_epi8(c); }
  static T Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  static void Store(std::uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
  static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  // Byte sums wrap, so Add(x, x) doubles each byte and drops its top bit, for which SSE2 has no
  // 8-bit shift: 0x81 gives 0x02.
  static T Add(T a, T b) { return _mm_add_epi8(a, b); }
  // A byte with bit 7 set is negative when read as signed, so 0x80 gives 0xFF and 0x7F gives 0.
  static T HighBitMask(T x) { return _mm_cmplt_epi8(x, _mm_setzero_si128()); }
  // SSE2 has no byte shuffle, so two shifts inside each 16-bit lane do it: 0x1234 gives 0x3400 |
  // 0x0012.
  static T SwapBytes(T x) { return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)); }
};

#include "image/cd/CdSectorSimd.inc"

}  // namespace

const TCdSectorKernels kCdSectorKernelsSse2 = {
    "sse2", EdcSliced, PParityVector<V128>, QParityVector<V128>, ScrambleVector<V128>, SwapVector<V128>};

}  // namespace fenwix::image
