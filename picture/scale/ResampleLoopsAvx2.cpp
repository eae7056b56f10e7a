// Compiled with -mavx2 (see CMakeLists.txt); reached only when the processor has it.
#include <immintrin.h>

#include <cstring>

#include "picture/scale/ResampleLoops.h"
#include "picture/scale/ResamplePlainKernels.h"

namespace {

inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline __m256i WeightPair(int32_t a, int32_t b) {
  return _mm256_set1_epi32(int32_t(uint32_t(b) << 16 | uint16_t(a)));
}

// 32 bytes per step. Unpacking works within each 128-bit half, so the halves of the two
// packed results are put back in order before the stores.
template <int Bytes>
void VerticalPass(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* d) {
  const int32_t n = Width * Bytes, taps = d->max_tap;
  const int32_t* pw = d->pos_weight;
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = 0;
  if (taps == 1) {
    const uint8_t* s = Src + pw[0];
    for (; i + 16 <= n; i += 16)
      Store(Dst + i, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
  } else {
    for (; i + 32 <= n; i += 32) {
      __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
      for (int32_t k = 0; k < taps; k += 2) {
        const __m256i a = Load(Src + pw[2 * k] + i);
        const bool pair = k + 1 < taps;
        const __m256i b = pair ? Load(Src + pw[2 * k + 2] + i) : zero;
        const __m256i w = WeightPair(pw[2 * k + 1], pair ? pw[2 * k + 3] : 0);
        const __m256i alo = _mm256_unpacklo_epi8(a, zero), ahi = _mm256_unpackhi_epi8(a, zero);
        const __m256i blo = _mm256_unpacklo_epi8(b, zero), bhi = _mm256_unpackhi_epi8(b, zero);
        acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi16(alo, blo), w));
        acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi16(alo, blo), w));
        acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi16(ahi, bhi), w));
        acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi16(ahi, bhi), w));
      }
      const __m256i p01 = _mm256_packs_epi32(_mm256_srai_epi32(acc0, 6), _mm256_srai_epi32(acc1, 6));
      const __m256i p23 = _mm256_packs_epi32(_mm256_srai_epi32(acc2, 6), _mm256_srai_epi32(acc3, 6));
      Store(Dst + i, _mm256_permute2x128_si256(p01, p23, 0x20));
      Store(Dst + i + 16, _mm256_permute2x128_si256(p01, p23, 0x31));
    }
  }
  PlainVerticalBytes(Src, Dst, i, n, d);
}

inline __m128i ClipPack(__m256i acc, __m128i clipL, __m128i clipH) {
  const __m256i s = _mm256_srai_epi32(acc, 6);
  const __m128i v = _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
  return _mm_packus_epi16(_mm_min_epi16(_mm_max_epi16(v, clipL), clipH), v);
}

// Eight filters per descriptor: one gather per tap (each lane reads its 16-bit sample and the
// next, which the sign extension drops).
void PlanarHorizontal(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor* bank, int32_t ClipL,
                      int32_t ClipH) {
  if (bank->n_filter != 8) return PlainHorizontal(Src, Dst, 0, Width, bank, 1, ClipL, ClipH);
  const __m128i clipL = _mm_set1_epi16(short(ClipL)), clipH = _mm_set1_epi16(short(ClipH));
  const int* base = reinterpret_cast<const int*>(Src);
  for (int32_t j = 0; j < Width; j += 8, ++bank) {
    __m256i acc = _mm256_setzero_si256();
    for (int32_t k = 0; k < bank->max_tap; ++k) {
      const int32_t* p = bank->pos_weight + 16 * k;
      const __m256i g = _mm256_i32gather_epi32(base, Load(p), 2);
      const __m256i v = _mm256_srai_epi32(_mm256_slli_epi32(g, 16), 16);
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, Load(p + 8)));
    }
    const __m128i out = ClipPack(acc, clipL, clipH);
    if (j + 8 <= Width) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(Dst + j), out);
    } else {
      uint8_t tmp[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), out);
      std::memcpy(Dst + j, tmp, size_t(Width - j));
    }
  }
}

// Two filters per descriptor, both pixels in one register.
template <int Comps>
void PackedHorizontal(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor* bank, int32_t ClipL,
                      int32_t ClipH) {
  if (bank->n_filter != 2) return PlainHorizontal(Src, Dst, 0, Width, bank, Comps, ClipL, ClipH);
  const __m128i clipL = _mm_set1_epi16(short(ClipL)), clipH = _mm_set1_epi16(short(ClipH));
  for (int32_t j = 0; j < Width; j += 2, ++bank) {
    __m256i acc = _mm256_setzero_si256();
    for (int32_t k = 0; k < bank->max_tap; ++k) {
      const int32_t* p = bank->pos_weight + 4 * k;
      const __m128i v0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Src + p[0]));
      const __m128i v1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Src + p[1]));
      const __m256i v = _mm256_cvtepi16_epi32(_mm_unpacklo_epi64(v0, v1));
      const __m256i w = _mm256_set_m128i(_mm_set1_epi32(p[3]), _mm_set1_epi32(p[2]));
      acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(v, w));
    }
    uint8_t tmp[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), ClipPack(acc, clipL, clipH));
    std::memcpy(Dst + j * Comps, tmp, Comps);
    if (j + 1 < Width) std::memcpy(Dst + (j + 1) * Comps, tmp + 4, Comps);
  }
}

template <int Comps>
void Copy(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor*, int32_t ClipL, int32_t ClipH) {
  const int32_t n = Width * Comps;
  const __m256i clipL = _mm256_set1_epi16(short(ClipL)), clipH = _mm256_set1_epi16(short(ClipH));
  int32_t j = 0;
  for (; j + 32 <= n; j += 32) {
    const __m256i a = _mm256_min_epi16(_mm256_max_epi16(Load(Src + j), clipL), clipH);
    const __m256i b = _mm256_min_epi16(_mm256_max_epi16(Load(Src + j + 16), clipL), clipH);
    Store(Dst + j, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  PlainCopy(Src, Dst, j, n, ClipL, ClipH);
}

}  // namespace

const TResampleLoops& Avx2ResampleLoops() {
  static const TResampleLoops loops = {
      VerticalPass<1>, PlainRgb15HLine, VerticalPass<3>, VerticalPass<4>,
      PlanarHorizontal, Copy<1>,
      PlainRgb15VLine, PlainRgb15VCopy,
      PackedHorizontal<3>, Copy<3>,
      PackedHorizontal<4>, Copy<4>,
      8, 2, 2};
  return loops;
}
