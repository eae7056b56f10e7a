// Compiled with -mavx2 (see CMakeLists.txt); reached only when the processor has it.
#include <immintrin.h>

#include <cstring>

#include "picture/scale/ResampleLoops.h"
#include "picture/scale/ResamplePlainKernels.h"

namespace {

inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline __m128i Load32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline __m256i WeightPair(int32_t a, int32_t b) { return _mm256_set1_epi32(int32_t(uint32_t(b) << 16 | uint16_t(a))); }

// Rounded, shifted and clipped: 16 values from two accumulators in the lane order of
// unpacklo/unpackhi, as 16-bit values in order.
inline __m256i Finish(__m256i lo, __m256i hi, __m256i clipL, __m256i clipH) {
  const __m256i round = _mm256_set1_epi32(int32_t(kOutputRound));
  const __m256i v = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, round), kOutputShift),
                                       _mm256_srai_epi32(_mm256_add_epi32(hi, round), kOutputShift));
  return _mm256_min_epi16(_mm256_max_epi16(v, clipL), clipH);
}

// 32 values per step; pairs of taps go through one pmaddwd on the interleaved lines. The
// lines and weight pairs are set out once per line (an odd last tap pairs with itself at
// weight 0).
template <int Comps>
void VerticalPass(const int16_t* const* Lines, uint8_t* Dst, int32_t Width, const TFilterDescriptor* d, int32_t ClipL,
                  int32_t ClipH) {
  constexpr int32_t kMaxPairs = 16;
  const int32_t n = Width * Comps, taps = d->max_tap, pairs = (taps + 1) / 2;
  if (pairs > kMaxPairs) return PlainVertical(Lines, Dst, 0, n, d, ClipL, ClipH);
  const int32_t* pw = d->pos_weight;
  __m256i weights[kMaxPairs];
  const int16_t* lines[2 * kMaxPairs];
  for (ptrdiff_t p = 0; p < pairs; ++p) {
    const bool pair = 2 * p + 1 < taps;
    weights[p] = WeightPair(pw[4 * p + 1], pair ? pw[4 * p + 3] : 0);
    lines[2 * p] = Lines[2 * p];
    lines[2 * p + 1] = Lines[pair ? 2 * p + 1 : 2 * p];
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i clipL = _mm256_set1_epi16(short(ClipL)), clipH = _mm256_set1_epi16(short(ClipH));
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (ptrdiff_t p = 0; p < pairs; ++p) {
      const __m256i w = weights[p];
      const int16_t* la = lines[2 * p] + i;
      const int16_t* lb = lines[2 * p + 1] + i;
      const __m256i a0 = Load(la), a1 = Load(la + 16), b0 = Load(lb), b1 = Load(lb + 16);
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, b0), w));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, b0), w));
      acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(a1, b1), w));
      acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(a1, b1), w));
    }
    const __m256i bytes = _mm256_packus_epi16(Finish(acc0, acc1, clipL, clipH), Finish(acc2, acc3, clipL, clipH));
    Store(Dst + i, _mm256_permute4x64_epi64(bytes, 0xD8));
  }
  PlainVertical(Lines, Dst, i, n, d, ClipL, ClipH);
}

// Eight filters per descriptor. The source bytes of two taps come from two 16-byte windows,
// one under filters 0-3 and one under filters 4-7, moved along by the taps: pshufb puts each
// filter's two bytes in the 16-bit halves of its 32-bit lane, and pmaddwd multiplies them by
// the pair of weights (weights fit 16 bits). Descriptors whose filters start more than 14
// bytes apart within a half, and the last one of a width that is not a multiple of 8, take
// the plain loop.
void PlanarHorizontal(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* bank) {
  if (bank->n_filter != 8) return PlainHorizontal(Src, Dst, 0, Width, bank, 1);
  const __m256i firsts = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
  // Byte 0 of a lane from the filter's offset, byte 2 from the next; bytes 1 and 3 zero.
  const __m256i spread = _mm256_set1_epi32(int32_t(0x80018000u));
  const __m256i fourteen = _mm256_set1_epi32(14);
  int32_t j = 0;
  for (; j + 8 <= Width; j += 8, ++bank) {
    const int32_t* pw = bank->pos_weight;
    const __m256i pos = Load(pw);
    const __m256i offsets = _mm256_sub_epi32(pos, _mm256_permutevar8x32_epi32(pos, firsts));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(offsets, fourteen), fourteen)) != -1) {
      PlainHorizontal(Src, Dst, j, j + 8, bank - j / 8, 1);
      continue;
    }
    const __m256i control = _mm256_add_epi32(_mm256_or_si256(offsets, _mm256_slli_epi32(offsets, 16)), spread);
    const uint8_t* lo = Src + pw[0];
    const uint8_t* hi = Src + pw[4];
    const int32_t taps = bank->max_tap;
    __m256i acc = _mm256_setzero_si256();
    for (ptrdiff_t k = 0; k < taps; k += 2) {
      const __m256i window =
          _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(hi + k), reinterpret_cast<const __m128i*>(lo + k));
      const __m256i w0 = Load(pw + 16 * k + 8);
      const __m256i w1 = k + 1 < taps ? _mm256_slli_epi32(Load(pw + 16 * k + 24), 16) : _mm256_setzero_si256();
      acc = _mm256_add_epi32(acc,
                             _mm256_madd_epi16(_mm256_shuffle_epi8(window, control), _mm256_blend_epi16(w0, w1, 0xAA)));
    }
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(acc, acc), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + j), _mm256_castsi256_si128(packed));
  }
  PlainHorizontal(Src, Dst, j, Width, bank - j / 8, 1);
}

// Any filters per descriptor; the components of a pixel side by side. The fourth byte read
// for a 3-byte pixel is multiplied but dropped.
template <int Comps>
void PackedHorizontal(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* bank) {
  for (int32_t j = 0; j < Width; ++j) {
    const TFilterDescriptor& d = bank[j / bank->n_filter];
    const int32_t f = j % d.n_filter;
    __m128i sum = _mm_setzero_si128();
    for (int32_t k = 0; k < d.max_tap; ++k)
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(_mm_cvtepu8_epi32(Load32(Src + d.Position(k, f))), _mm_set1_epi32(d.Weight(k, f))));
    alignas(16) int16_t out[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(sum, sum));
    std::memcpy(Dst + ptrdiff_t{j} * Comps, out, Comps * sizeof(int16_t));
  }
}

template <int Comps>
void Widen(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor*) {
  const int32_t n = Width * Comps;
  int32_t i = 0;
  for (; i + 16 <= n; i += 16)
    Store(Dst + i,
          _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i))), 6));
  PlainWiden(Src, Dst, i, n);
}

}  // namespace

const TResampleLoops& Avx2ResampleLoops() {
  static const TResampleLoops loops = {VerticalPass<1>,
                                       PlainRgb15Vertical,
                                       VerticalPass<3>,
                                       VerticalPass<4>,
                                       PlanarHorizontal,
                                       Widen<1>,
                                       PlainRgb15Horizontal,
                                       PlainRgb15Widen,
                                       PackedHorizontal<3>,
                                       Widen<3>,
                                       PackedHorizontal<4>,
                                       Widen<4>,
                                       8,
                                       1,
                                       1};
  return loops;
}
