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

// Eight filters per descriptor, as two halves of four. The source bytes of two taps come from
// a 16-byte window per half, moved along by the taps: pshufb puts each filter's two bytes in
// the 16-bit halves of its 32-bit lane, and pmaddwd multiplies them by the pair of weights
// (weights fit 16 bits). Descriptors whose filters start more than 14 bytes apart within a
// half, and the last one of a width that is not a multiple of 8, take the plain loop.
void PlanarHorizontal(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* bank) {
  if (bank->n_filter != 8) return PlainHorizontal(Src, Dst, 0, Width, bank, 1);
  // Byte 0 of a lane from the filter's offset, byte 2 from the next; bytes 1 and 3 zero.
  const __m128i spread = _mm_set1_epi32(int32_t(0x80018000u));
  const __m128i fourteen = _mm_set1_epi32(14);
  const auto control = [&](__m128i pos, bool& fits) {
    const __m128i offsets = _mm_sub_epi32(pos, _mm_shuffle_epi32(pos, 0));
    fits = fits && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_max_epu32(offsets, fourteen), fourteen)) == 0xFFFF;
    return _mm_add_epi32(_mm_or_si128(offsets, _mm_slli_epi32(offsets, 16)), spread);
  };
  int32_t j = 0;
  for (; j + 8 <= Width; j += 8, ++bank) {
    const int32_t* pw = bank->pos_weight;
    bool fits = true;
    const __m128i controlLo = control(Load(pw), fits), controlHi = control(Load(pw + 4), fits);
    if (!fits) {
      PlainHorizontal(Src, Dst, j, j + 8, bank - j / 8, 1);
      continue;
    }
    const uint8_t* lo = Src + pw[0];
    const uint8_t* hi = Src + pw[4];
    const int32_t taps = bank->max_tap;
    __m128i accLo = _mm_setzero_si128(), accHi = accLo;
    for (ptrdiff_t k = 0; k < taps; k += 2) {
      const int32_t* w = pw + 16 * k + 8;
      const bool pair = k + 1 < taps;
      const __m128i w1Lo = pair ? _mm_slli_epi32(Load(w + 16), 16) : _mm_setzero_si128();
      const __m128i w1Hi = pair ? _mm_slli_epi32(Load(w + 20), 16) : _mm_setzero_si128();
      accLo = _mm_add_epi32(
          accLo, _mm_madd_epi16(_mm_shuffle_epi8(Load(lo + k), controlLo), _mm_blend_epi16(Load(w), w1Lo, 0xAA)));
      accHi = _mm_add_epi32(
          accHi, _mm_madd_epi16(_mm_shuffle_epi8(Load(hi + k), controlHi), _mm_blend_epi16(Load(w + 4), w1Hi, 0xAA)));
    }
    Store(Dst + j, _mm_packs_epi32(accLo, accHi));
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
  for (; i + 8 <= n; i += 8)
    Store(Dst + i, _mm_slli_epi16(_mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Src + i))), 6));
  PlainWiden(Src, Dst, i, n);
}

}  // namespace

const TResampleLoops& Sse41ResampleLoops() {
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
                                       2,
                                       2};
  return loops;
}
