// Compiled with -mavx512f -mavx512bw. Only 32-bit RGB to YUV 4:2:0 gains from 512-bit
// vectors here: 32 registers hold a whole line's components and sums, and the chroma
// pair sums need no cross-lane shuffles.
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/PlainKernels.h"
#include "picture/convert/RgbToYuvVectorPlan.h"

#include <immintrin.h>

namespace {

__m512i EachLane(const uint8_t (&bytes)[16]) {
  return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The chroma pack's lane L holds words of U pairs (2L, 2L+1) and (8+2L, 9+2L), then the
// same of V; these word indices put U's 16 bytes first and V's after.
alignas(64) constexpr int16_t kChromaOrder[32] = {0, 8, 16, 24, 1, 9, 17, 25, 2, 10, 18, 26, 3, 11, 19, 27};

// A plan in 512-bit form. A line step is 32 pixels in two loads; 128-bit lane L of each
// component holds pixels 4L..4L+3 and 16+4L..16+4L+3.
struct TConstants {
  __m512i pair, single, mul[3][3], exceptionValue[2], rowOne[2][3], one, luma, round, lumaOrder, chromaOrder;
  TConstants(const TRgbToYuvLut& lut, const TRgbToYuvVectorPlan& plan)
      : pair(EachLane(plan.pair32)),
        single(EachLane(plan.single32)),
        one(_mm512_set1_epi16(1)),
        luma(_mm512_set1_epi8(static_cast<char>(lut.lumaOffset))),
        round(_mm512_set1_epi16(512)),
        // Luma pack lane L: dwords of line 0 (pixels 4L.., 16+4L..), then of line 1.
        lumaOrder(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)),
        chromaOrder(_mm512_loadu_si512(kChromaOrder)) {
    for (int row = 0; row < 3; ++row) {
      for (int slot = 0; slot < 3; ++slot) {
        mul[row][slot] = _mm512_set1_epi16(plan.mul[row][slot]);
      }
    }
    for (int e = 0; e < 2; ++e) {
      exceptionValue[e] = _mm512_set1_epi16(plan.exceptionValue[e]);
      for (int row = 0; row < 3; ++row) {
        rowOne[e][row] = _mm512_set1_epi16(row == plan.exceptionRow[e] ? 1 : 0);
      }
    }
  }
};

template <EExceptions kMode>
int32_t Vectors(const TConstants& k, const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                uint8_t* v, int32_t pairs) {
  ptrdiff_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    __m512i y[2], su, sv;
    const uint8_t* ss[2] = {s0 + 8 * i, s1 + 8 * i};
    for (int line = 0; line < 2; ++line) {
      const __m512i lo = _mm512_loadu_si512(ss[line]), hi = _mm512_loadu_si512(ss[line] + 64);
      const __m512i a = _mm512_shuffle_epi8(lo, k.pair), b = _mm512_shuffle_epi8(hi, k.pair);
      const __m512i x[3] = {
          _mm512_unpacklo_epi64(a, b), _mm512_unpackhi_epi64(a, b),
          _mm512_unpacklo_epi64(_mm512_shuffle_epi8(lo, k.single), _mm512_shuffle_epi8(hi, k.single))};
      const auto term = [&](int row, int j) { return _mm512_mulhrs_epi16(x[j], k.mul[row][j]); };
      __m512i sums[3];
      for (int row = 0; row < 3; ++row) {
        sums[row] = _mm512_add_epi16(_mm512_add_epi16(term(row, 0), term(row, 1)), term(row, 2));
      }
      if constexpr (kMode == EExceptions::OneOnY || kMode == EExceptions::OneOnU) {
        const int row = kMode == EExceptions::OneOnY ? 0 : 1;
        sums[row] =
            _mm512_mask_add_epi16(sums[row], _mm512_cmpeq_epi16_mask(x[0], k.exceptionValue[0]), sums[row], k.one);
      } else if constexpr (kMode == EExceptions::Two) {
        for (int e = 0; e < 2; ++e) {
          const __mmask32 hit = _mm512_cmpeq_epi16_mask(x[e], k.exceptionValue[e]);
          for (int row = 0; row < 3; ++row) {
            sums[row] = _mm512_mask_add_epi16(sums[row], hit, sums[row], k.rowOne[e][row]);
          }
        }
      }
      y[line] = sums[0];
      su = line == 0 ? sums[1] : _mm512_add_epi16(su, sums[1]);
      sv = line == 0 ? sums[2] : _mm512_add_epi16(sv, sums[2]);
    }
    // Luma sums are never negative, so the offset goes on after the clamp.
    const __m512i luma =
        _mm512_permutexvar_epi32(k.lumaOrder, _mm512_adds_epu8(_mm512_packus_epi16(y[0], y[1]), k.luma));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + 2 * i), _mm512_castsi512_si256(luma));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + 2 * i), _mm512_extracti64x4_epi64(luma, 1));
    // Pair sums in 32 bits, U and V packed together, rounded and clamped.
    const __m512i sums = _mm512_packs_epi32(_mm512_madd_epi16(su, k.one), _mm512_madd_epi16(sv, k.one));
    const __m512i c = _mm512_srai_epi16(_mm512_add_epi16(sums, k.round), 2);
    const __m512i bytes = _mm512_permutexvar_epi16(k.chromaOrder, _mm512_packus_epi16(c, c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm512_castsi512_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm512_extracti32x4_epi32(bytes, 1));
  }
  return i;
}

}  // namespace

void convert_kernels::RgbToYuv420Avx512(const TRgbToYuvLut& lut, const TRgbToYuvLines& lines, int32_t bytesPerPixel,
                                        int32_t firstByte) {
  const TRgbToYuvVectorPlan plan = PlanRgbToYuvVectors(lut, firstByte);
  if (bytesPerPixel != 4 || !plan.usable) {
    kAvx2.RgbToYuv420(lut, lines, bytesPerPixel, firstByte);
    return;
  }
  const TConstants k(lut, plan);
  using TVectors =
      int32_t (*)(const TConstants&, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, int32_t);
  constexpr TVectors kVectors[4] = {Vectors<EExceptions::None>, Vectors<EExceptions::OneOnY>,
                                    Vectors<EExceptions::OneOnU>, Vectors<EExceptions::Two>};
  const TVectors vectors = kVectors[static_cast<int>(plan.mode)];
  RgbToYuv420Stripe(lut, lines, bytesPerPixel, firstByte,
                    [&](const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v) {
                      return vectors(k, s0, s1, y0, y1, plan.swapChroma ? v : u, plan.swapChroma ? u : v, lines.pairs);
                    });
}
