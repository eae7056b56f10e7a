// Compiled with -msse4.1 (see CMakeLists.txt); reached only when the processor has it.
#include <immintrin.h>

#include <cstring>

#include "picture/scale/ResampleLoops.h"
#include "picture/scale/ResamplePlainKernels.h"

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i Load32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
// Two 16-bit weights side by side, for pmaddwd on interleaved lines.
inline __m128i WeightPair(int32_t a, int32_t b) { return _mm_set1_epi32(int32_t(uint32_t(b) << 16 | uint16_t(a))); }

inline __m128i Finish(__m128i lo, __m128i hi, __m128i clipL, __m128i clipH) {
  const __m128i round = _mm_set1_epi32(int32_t(kOutputRound));
  const __m128i v = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), kOutputShift),
                                    _mm_srai_epi32(_mm_add_epi32(hi, round), kOutputShift));
  return _mm_min_epi16(_mm_max_epi16(v, clipL), clipH);
}

// 16 values per step; pairs of taps go through one pmaddwd on the interleaved lines.
template <int Comps>
void VerticalPass(const int16_t* const* Lines, uint8_t* Dst, int32_t Width, const TFilterDescriptor* d, int32_t ClipL,
                  int32_t ClipH) {
  const int32_t n = Width * Comps, taps = d->max_tap;
  const int32_t* pw = d->pos_weight;
  const __m128i zero = _mm_setzero_si128();
  const __m128i clipL = _mm_set1_epi16(short(ClipL)), clipH = _mm_set1_epi16(short(ClipH));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int32_t k = 0; k < taps; k += 2) {
      const bool pair = k + 1 < taps;
      const __m128i w = WeightPair(pw[2 * k + 1], pair ? pw[2 * k + 3] : 0);
      const __m128i a0 = Load(Lines[k] + i), a1 = Load(Lines[k] + i + 8);
      const __m128i b0 = pair ? Load(Lines[k + 1] + i) : zero, b1 = pair ? Load(Lines[k + 1] + i + 8) : zero;
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(a0, b0), w));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(a0, b0), w));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(a1, b1), w));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(a1, b1), w));
    }
    Store(Dst + i, _mm_packus_epi16(Finish(acc0, acc1, clipL, clipH), Finish(acc2, acc3, clipL, clipH)));
  }
  PlainVertical(Lines, Dst, i, n, d, ClipL, ClipH);
}

// Eight filters per descriptor: the lanes' bytes are loaded one by one, each in the low half
// of its lane, zero above: pmaddwd multiplies it by the low half of the weight, which holds
// the whole weight (weights fit 16 bits).
void PlanarHorizontal(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* bank) {
  if (bank->n_filter != 8) return PlainHorizontal(Src, Dst, 0, Width, bank, 1);
  for (int32_t j = 0; j < Width; j += 8, ++bank) {
    __m128i lo = _mm_setzero_si128(), hi = lo;
    for (int32_t k = 0; k < bank->max_tap; ++k) {
      const int32_t* p = bank->pos_weight + 16 * k;
      const auto u = [&](int i) { return int32_t(Src[p[i]]); };
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_setr_epi32(u(0), u(1), u(2), u(3)), Load(p + 8)));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_setr_epi32(u(4), u(5), u(6), u(7)), Load(p + 12)));
    }
    const __m128i out = _mm_packs_epi32(lo, hi);
    if (j + 8 <= Width) {
      Store(Dst + j, out);
    } else {
      alignas(16) int16_t tmp[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(tmp), out);
      std::memcpy(Dst + j, tmp, size_t(Width - j) * sizeof(int16_t));
    }
  }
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
      sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_cvtepu8_epi32(Load32(Src + d.Position(k, f))),
                                              _mm_set1_epi32(d.Weight(k, f))));
    alignas(16) int16_t out[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(sum, sum));
    std::memcpy(Dst + j * Comps, out, Comps * sizeof(int16_t));
  }
}

template <int Comps>
void Widen(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor*) {
  const int32_t n = Width * Comps;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    Store(Dst + i, _mm_slli_epi16(_mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Src + i))), 6));
  PlainWiden(Src, Dst, i, n);
}

}  // namespace

const TResampleLoops& Sse41ResampleLoops() {
  static const TResampleLoops loops = {
      VerticalPass<1>, PlainRgb15Vertical, VerticalPass<3>, VerticalPass<4>,
      PlanarHorizontal, Widen<1>,
      PlainRgb15Horizontal, PlainRgb15Widen,
      PackedHorizontal<3>, Widen<3>,
      PackedHorizontal<4>, Widen<4>,
      8, 2, 2};
  return loops;
}
