// Compiled with -msse4.1 (see CMakeLists.txt); reached only when the processor has it.
// Includes nothing that could emit shared inline code with these instructions.
#include "picture/simd/LineVariants.h"
#include "picture/simd/LineVectorKernels.h"

namespace {

// The traits class V that LineVectorKernels.h is written against, for 16-byte registers. A kernel
// names no intrinsic itself, so an operation it needs must be added here under the name it calls.
struct V128 {
  using Reg = __m128i;
  static constexpr int kBytes = 16;
  static Reg Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static Reg Zero() { return _mm_setzero_si128(); }
  static Reg Set8(int v) { return _mm_set1_epi8(char(v)); }
  static Reg Set16(int v) { return _mm_set1_epi16(short(v)); }
  // Byte n of a shuffled result takes the source byte numbered by argument n, lowest byte first;
  // -1 has its top bit set and makes that result byte zero.
  static Reg Mask(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10, int a11,
                  int a12, int a13, int a14, int a15) {
    return _mm_setr_epi8(char(a0), char(a1), char(a2), char(a3), char(a4), char(a5), char(a6), char(a7), char(a8),
                         char(a9), char(a10), char(a11), char(a12), char(a13), char(a14), char(a15));
  }
  // Interleaving with zero turns 8 bytes into 8 unsigned 16-bit lanes, which leaves room for a
  // product of two bytes.
  static Reg Lo16(Reg v) { return _mm_unpacklo_epi8(v, Zero()); }
  static Reg Hi16(Reg v) { return _mm_unpackhi_epi8(v, Zero()); }
  // The inverse of Lo16/Hi16.
  static Reg Pack16(Reg lo, Reg hi) { return _mm_packus_epi16(lo, hi); }
  // Narrowing of two registers of consecutive values.
  static Reg PackOrdered16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  static Reg PackOrdered32(Reg a, Reg b) { return _mm_packus_epi32(a, b); }
  static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg Sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  // Keeps the low 16 bits of the product, so callers must hold products below 65536.
  static Reg Mul16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  template <int N>
  static Reg Srli16(Reg v) {
    return _mm_srli_epi16(v, N);
  }
  template <int N>
  static Reg Srli32(Reg v) {
    return _mm_srli_epi32(v, N);
  }
  static Reg Sub8(Reg a, Reg b) { return _mm_sub_epi8(a, b); }
  // Rounds up: 3 and 4 give 4.
  static Reg Avg8(Reg a, Reg b) { return _mm_avg_epu8(a, b); }
  static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  static Reg Eq8(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
  // Bytes of b where mask is set, else of a.
  static Reg Select8(Reg a, Reg b, Reg mask) { return _mm_blendv_epi8(a, b, mask); }
  static Reg Shuffle8(Reg v, Reg mask) { return _mm_shuffle_epi8(v, mask); }
  // v is read as unsigned and the ones as signed, so a pair sums to at most 510 and cannot
  // saturate.
  static Reg PairAdd8(Reg v) { return _mm_maddubs_epi16(v, Set8(1)); }
  static Reg PairAdd16(Reg v) { return _mm_madd_epi16(v, Set16(1)); }
  static void SplitPairs(Reg a, Reg b, Reg& even, Reg& odd) {
    // Gathers the even bytes in the low 8 and the odd bytes in the high 8 of a register; joining
    // the low halves of a and b then gives 16 even bytes in source order, and the high halves the
    // odd ones.
    const Reg order = Mask(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    a = _mm_shuffle_epi8(a, order);
    b = _mm_shuffle_epi8(b, order);
    even = _mm_unpacklo_epi64(a, b);
    odd = _mm_unpackhi_epi64(a, b);
  }
};

}  // namespace

const TLinePrimitives& Sse41LineTable() {
  static const TLinePrimitives table = VectorLineTable<V128>();
  return table;
}
