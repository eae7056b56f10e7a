// Compiled with -msse4.1 (see CMakeLists.txt); reached only when the processor has it.
#include <immintrin.h>

#include <cstring>

#include "picture/scale/ResampleLoops.h"
#include "picture/scale/ResamplePlainKernels.h"

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// Two 16-bit weights side by side, for pmaddwd on interleaved lines.
inline __m128i WeightPair(int32_t a, int32_t b) { return _mm_set1_epi32(int32_t(uint32_t(b) << 16 | uint16_t(a))); }

// 16 bytes per step; pairs of taps go through one pmaddwd on the interleaved lines.
template <int Bytes>
void VerticalPass(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* d) {
  const int32_t n = Width * Bytes, taps = d->max_tap;
  const int32_t* pw = d->pos_weight;
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  if (taps == 1) {
    const uint8_t* s = Src + pw[0];
    for (; i + 16 <= n; i += 16) {
      const __m128i v = Load(s + i);
      Store(Dst + i, _mm_unpacklo_epi8(v, zero));
      Store(Dst + i + 8, _mm_unpackhi_epi8(v, zero));
    }
  } else {
    for (; i + 16 <= n; i += 16) {
      __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
      for (int32_t k = 0; k < taps; k += 2) {
        const __m128i a = Load(Src + pw[2 * k] + i);
        const bool pair = k + 1 < taps;
        const __m128i b = pair ? Load(Src + pw[2 * k + 2] + i) : zero;
        const __m128i w = WeightPair(pw[2 * k + 1], pair ? pw[2 * k + 3] : 0);
        const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
        const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), w));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), w));
        acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), w));
        acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), w));
      }
      Store(Dst + i, _mm_packs_epi32(_mm_srai_epi32(acc0, 6), _mm_srai_epi32(acc1, 6)));
      Store(Dst + i + 8, _mm_packs_epi32(_mm_srai_epi32(acc2, 6), _mm_srai_epi32(acc3, 6)));
    }
  }
  PlainVerticalBytes(Src, Dst, i, n, d);
}

inline __m128i ClipPack(__m128i lo32, __m128i hi32, __m128i clipL, __m128i clipH) {
  const __m128i v = _mm_packs_epi32(_mm_srai_epi32(lo32, 6), _mm_srai_epi32(hi32, 6));
  return _mm_packus_epi16(_mm_min_epi16(_mm_max_epi16(v, clipL), clipH), v);
}

// Eight filters per descriptor: the lanes' samples are gathered, then multiplied in 32 bits.
void PlanarHorizontal(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor* bank, int32_t ClipL,
                      int32_t ClipH) {
  if (bank->n_filter != 8) return PlainHorizontal(Src, Dst, 0, Width, bank, 1, ClipL, ClipH);
  const __m128i clipL = _mm_set1_epi16(short(ClipL)), clipH = _mm_set1_epi16(short(ClipH));
  for (int32_t j = 0; j < Width; j += 8, ++bank) {
    __m128i lo = _mm_setzero_si128(), hi = lo;
    for (int32_t k = 0; k < bank->max_tap; ++k) {
      const int32_t* p = bank->pos_weight + 16 * k;
      const __m128i vlo = _mm_setr_epi32(Src[p[0]], Src[p[1]], Src[p[2]], Src[p[3]]);
      const __m128i vhi = _mm_setr_epi32(Src[p[4]], Src[p[5]], Src[p[6]], Src[p[7]]);
      lo = _mm_add_epi32(lo, _mm_mullo_epi32(vlo, Load(p + 8)));
      hi = _mm_add_epi32(hi, _mm_mullo_epi32(vhi, Load(p + 12)));
    }
    const __m128i out = ClipPack(lo, hi, clipL, clipH);
    if (j + 8 <= Width) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(Dst + j), out);
    } else {
      uint8_t tmp[16];
      Store(tmp, out);
      std::memcpy(Dst + j, tmp, size_t(Width - j));
    }
  }
}

// Two filters per descriptor, one pixel of Comps components each; the fourth 16-bit value
// read for a 3-byte pixel is dropped.
template <int Comps>
void PackedHorizontal(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor* bank, int32_t ClipL,
                      int32_t ClipH) {
  if (bank->n_filter != 2) return PlainHorizontal(Src, Dst, 0, Width, bank, Comps, ClipL, ClipH);
  const __m128i clipL = _mm_set1_epi16(short(ClipL)), clipH = _mm_set1_epi16(short(ClipH));
  for (int32_t j = 0; j < Width; j += 2, ++bank) {
    __m128i a0 = _mm_setzero_si128(), a1 = a0;
    for (int32_t k = 0; k < bank->max_tap; ++k) {
      const int32_t* p = bank->pos_weight + 4 * k;
      const __m128i v0 = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Src + p[0])));
      const __m128i v1 = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Src + p[1])));
      a0 = _mm_add_epi32(a0, _mm_mullo_epi32(v0, _mm_set1_epi32(p[2])));
      a1 = _mm_add_epi32(a1, _mm_mullo_epi32(v1, _mm_set1_epi32(p[3])));
    }
    uint8_t tmp[16];
    Store(tmp, ClipPack(a0, a1, clipL, clipH));
    std::memcpy(Dst + j * Comps, tmp, Comps);
    if (j + 1 < Width) std::memcpy(Dst + (j + 1) * Comps, tmp + 4, Comps);
  }
}

template <int Comps>
void Copy(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor*, int32_t ClipL, int32_t ClipH) {
  const int32_t n = Width * Comps;
  const __m128i clipL = _mm_set1_epi16(short(ClipL)), clipH = _mm_set1_epi16(short(ClipH));
  int32_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const __m128i a = _mm_min_epi16(_mm_max_epi16(Load(Src + j), clipL), clipH);
    const __m128i b = _mm_min_epi16(_mm_max_epi16(Load(Src + j + 8), clipL), clipH);
    Store(Dst + j, _mm_packus_epi16(a, b));
  }
  PlainCopy(Src, Dst, j, n, ClipL, ClipH);
}

}  // namespace

const TResampleLoops& Sse41ResampleLoops() {
  static const TResampleLoops loops = {
      VerticalPass<1>, PlainRgb15HLine, VerticalPass<3>, VerticalPass<4>,
      PlanarHorizontal, Copy<1>,
      PlainRgb15VLine, PlainRgb15VCopy,
      PackedHorizontal<3>, Copy<3>,
      PackedHorizontal<4>, Copy<4>,
      8, 2, 2};
  return loops;
}
