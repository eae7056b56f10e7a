// Compiled with -mavx2.
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/MergeLines.h"
#include "picture/convert/PlainKernels.h"

#include <immintrin.h>

#include <cstring>

namespace {

struct TYuvConstants {
  __m256i yMul, yAdd, cMul[4], cAdd, c128, alpha16, first, second, interleave;
  __m128i yShift, cShift;
  int order[4];  // the component (0 red, 1 green, 2 blue, 3 alpha) at each byte of a pixel
  explicit TYuvConstants(const TYuvToRgb32Lut& lut)
      : yMul(_mm256_set1_epi32(lut.yMul)),
        yAdd(_mm256_set1_epi32(lut.yAdd)),
        cAdd(_mm256_set1_epi32(lut.cAdd)),
        c128(_mm256_set1_epi32(128)),
        alpha16(_mm256_set1_epi16(255)),
        first(_mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)),
        second(_mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)),
        interleave(_mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3, 11, 4,
                                    12, 5, 13, 6, 14, 7, 15)),
        yShift(_mm_cvtsi32_si128(lut.yShift)),
        cShift(_mm_cvtsi32_si128(lut.cShift)) {
    for (int i = 0; i < 4; ++i) {
      cMul[i] = _mm256_set1_epi32(lut.cMul[i]);
    }
    order[lut.rShift / 8] = 0;
    order[lut.gShift / 8] = 1;
    order[lut.bShift / 8] = 2;
    order[__builtin_ctz(lut.alpha) / 8] = 3;
  }
  __m256i Offset(__m256i w, int i) const {
    return _mm256_sra_epi32(_mm256_add_epi32(_mm256_mullo_epi32(w, cMul[i]), cAdd), cShift);
  }
  // A component is (k * yMul + yAdd) >> yShift with k = Y + offset, computed as
  // Y * yMul + (offset * yMul + yAdd): the same integers, with one multiply per pixel for
  // all three components and the rest once per chroma pair.
  __m256i ChromaTerm(__m256i offset) const { return _mm256_add_epi32(_mm256_mullo_epi32(offset, yMul), yAdd); }
  __m256i LumaTerm(__m256i y) const { return _mm256_mullo_epi32(y, yMul); }
  // 16 pixels from the luma terms in two halves of 8 and the chroma terms of each half.
  // The saturating packs clamp to 0..255; every step stays in its 128-bit lane, and the
  // last unpacks give pixels 0-7 and 8-15 in order.
  void Store(__m256i ylo, __m256i yhi, const __m256i (&t)[2][3], uint8_t* d) const {
    __m256i c[4];
    for (int comp = 0; comp < 3; ++comp) {
      c[comp] = _mm256_packs_epi32(_mm256_sra_epi32(_mm256_add_epi32(ylo, t[0][comp]), yShift),
                                   _mm256_sra_epi32(_mm256_add_epi32(yhi, t[1][comp]), yShift));
    }
    c[3] = alpha16;
    const __m256i low = _mm256_shuffle_epi8(_mm256_packus_epi16(c[order[0]], c[order[1]]), interleave);
    const __m256i high = _mm256_shuffle_epi8(_mm256_packus_epi16(c[order[2]], c[order[3]]), interleave);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_unpacklo_epi16(low, high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_unpackhi_epi16(low, high));
  }
};

__m256i LoadChroma8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

void Yuv420ToRgb32(const TYuvToRgb32Lut& lut, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                   uint8_t* d0, uint8_t* d1, int32_t pairs) {
  int32_t i = 0;
  if (lut.fixedExact) {
    const TYuvConstants k(lut);
    for (; i + 8 <= pairs; i += 8) {
      const __m256i u8 = _mm256_sub_epi32(LoadChroma8(u + i), k.c128);
      const __m256i v8 = _mm256_sub_epi32(LoadChroma8(v + i), k.c128);
      const __m256i terms[3] = {k.ChromaTerm(k.Offset(v8, 0)),
                                k.ChromaTerm(_mm256_add_epi32(k.Offset(u8, 1), k.Offset(v8, 2))),
                                k.ChromaTerm(k.Offset(u8, 3))};
      __m256i t[2][3];
      for (int comp = 0; comp < 3; ++comp) {
        t[0][comp] = _mm256_permutevar8x32_epi32(terms[comp], k.first);
        t[1][comp] = _mm256_permutevar8x32_epi32(terms[comp], k.second);
      }
      const uint8_t* ys[2] = {y0 + 2 * i, y1 + 2 * i};
      uint8_t* ds[2] = {d0 + 8 * i, d1 + 8 * i};
      for (int line = 0; line < 2; ++line) {
        const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys[line]));
        k.Store(k.LumaTerm(_mm256_cvtepu8_epi32(yb)), k.LumaTerm(_mm256_cvtepu8_epi32(_mm_srli_si128(yb, 8))), t,
                ds[line]);
      }
    }
  }
  PlainYuv420ToRgb32(lut, y0 + 2 * i, y1 + 2 * i, u + i, v + i, d0 + 8 * i, d1 + 8 * i, pairs - i);
}

// Byte shuffles that gather byte `position` of 16 pixels into 16-bit lanes. Each 128-bit
// lane works on 8 pixels: lane 0 on pixels 0-7, lane 1 on 8-15, from two loads per lane
// (the first pixels, and the rest from byte secondStart).
struct TGather {
  __m256i first, second;
  TGather(int32_t bytesPerPixel, int32_t position, int32_t split, int32_t secondStart) {
    alignas(16) uint8_t a[16], b[16];
    std::memset(a, 0x80, 16);
    std::memset(b, 0x80, 16);
    for (int32_t px = 0; px < 8; ++px) {
      const int32_t byte = px * bytesPerPixel + position;
      if (px < split) {
        a[2 * px] = static_cast<uint8_t>(byte);
      } else {
        b[2 * px] = static_cast<uint8_t>(byte - secondStart);
      }
    }
    first = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(a)));
    second = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(b)));
  }
  __m256i Apply(__m256i lo, __m256i hi) const {
    return _mm256_or_si256(_mm256_shuffle_epi8(lo, first), _mm256_shuffle_epi8(hi, second));
  }
};

// The multipliers and exceptions of a table in vector form.
struct TRgbToYuvTerms {
  __m256i mul[3][3];
  struct {
    int32_t row, position;
    __m256i value, delta;
  } exceptions[9];
  int32_t exceptionCount;
  explicit TRgbToYuvTerms(const TRgbToYuvLut& lut) : exceptionCount(lut.exceptionCount) {
    for (int t = 0; t < 3; ++t) {
      for (int j = 0; j < 3; ++j) {
        mul[t][j] = _mm256_set1_epi16(lut.mul[t][j]);
      }
    }
    for (int32_t e = 0; e < exceptionCount; ++e) {
      const TRgbToYuvException& x = lut.exceptions[e];
      exceptions[e] = {x.row, x.position, _mm256_set1_epi16(x.value), _mm256_set1_epi16(x.delta)};
    }
  }
  // One line's Y and its U and V shares added to su and sv, from the bytes of each position.
  __m256i Line(const __m256i (&x)[3], __m256i y, __m256i& su, __m256i& sv) const {
    for (int j = 0; j < 3; ++j) {
      y = _mm256_add_epi16(y, _mm256_mulhrs_epi16(x[j], mul[0][j]));
      su = _mm256_add_epi16(su, _mm256_mulhrs_epi16(x[j], mul[1][j]));
      sv = _mm256_add_epi16(sv, _mm256_mulhrs_epi16(x[j], mul[2][j]));
    }
    for (int32_t e = 0; e < exceptionCount; ++e) {
      const auto& ex = exceptions[e];
      const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi16(x[ex.position], ex.value), ex.delta);
      if (ex.row == 0) {
        y = _mm256_add_epi16(y, hit);
      } else if (ex.row == 1) {
        su = _mm256_add_epi16(su, hit);
      } else {
        sv = _mm256_add_epi16(sv, hit);
      }
    }
    return y;
  }
};

__m256i LoadLanes(const uint8_t* lane0, const uint8_t* lane1) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lane0))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane1)), 1);
}

struct TRgbToYuvConstants {
  TGather gather[3];
  TRgbToYuvTerms terms;
  int32_t laneBytes, secondStart;
  TRgbToYuvConstants(const TRgbToYuvLut& lut, int32_t bytesPerPixel, int32_t firstByte, int32_t split)
      : gather{TGather(bytesPerPixel, firstByte, split, SecondStart(bytesPerPixel)),
               TGather(bytesPerPixel, firstByte + 1, split, SecondStart(bytesPerPixel)),
               TGather(bytesPerPixel, firstByte + 2, split, SecondStart(bytesPerPixel))},
        terms(lut),
        laneBytes(8 * bytesPerPixel),
        secondStart(SecondStart(bytesPerPixel)) {}
  static int32_t SecondStart(int32_t bytesPerPixel) { return bytesPerPixel == 4 ? 16 : 8; }
};

// The vector columns; returns how many pairs it did.
int32_t RgbToYuv420Vectors(const TRgbToYuvLut& lut, const TRgbToYuvConstants& k, const uint8_t* s0,
                           const uint8_t* s1, int32_t bytesPerPixel, uint8_t* y0, uint8_t* y1, uint8_t* u,
                           uint8_t* v, int32_t pairs) {
  const __m256i luma = _mm256_set1_epi16(lut.lumaOffset);
  const __m256i round = _mm256_set1_epi16(512), order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int32_t i = 0;
  for (; i + 8 <= pairs; i += 8) {
    __m256i su = _mm256_setzero_si256(), sv = _mm256_setzero_si256();
    const uint8_t* ss[2] = {s0 + 2 * i * bytesPerPixel, s1 + 2 * i * bytesPerPixel};
    uint8_t* ys[2] = {y0 + 2 * i, y1 + 2 * i};
    for (int line = 0; line < 2; ++line) {
      const __m256i lo = LoadLanes(ss[line], ss[line] + k.laneBytes);
      const __m256i hi = LoadLanes(ss[line] + k.secondStart, ss[line] + k.laneBytes + k.secondStart);
      const __m256i x[3] = {k.gather[0].Apply(lo, hi), k.gather[1].Apply(lo, hi), k.gather[2].Apply(lo, hi)};
      const __m256i y = k.terms.Line(x, luma, su, sv);
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(y, y), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ys[line]), _mm256_castsi256_si128(packed));
    }
    const __m256i c = _mm256_srai_epi16(_mm256_add_epi16(_mm256_hadd_epi16(su, sv), round), 2);
    const __m128i bytes = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(c, c), order));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + i), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + i), _mm_srli_si128(bytes, 8));
  }
  return i;
}

void RgbToYuv420(const TRgbToYuvLut& lut, const uint8_t* s0, const uint8_t* s1, int32_t bytesPerPixel,
                 int32_t firstByte, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, int32_t pairs) {
  int32_t i = 0;
  if (lut.fixedExact) {
    const TRgbToYuvConstants k(lut, bytesPerPixel, firstByte, bytesPerPixel == 4 ? 4 : 5);
    i = RgbToYuv420Vectors(lut, k, s0, s1, bytesPerPixel, y0, y1, u, v, pairs);
  }
  PlainRgbToYuv420(lut, s0 + 2 * i * bytesPerPixel, s1 + 2 * i * bytesPerPixel, bytesPerPixel, firstByte, y0 + 2 * i,
                   y1 + 2 * i, u + i, v + i, pairs - i);
}

}  // namespace

const TConvertKernels convert_kernels::kAvx2 = {
    Yuv420ToRgb32, RgbToYuv420, AverageLinesImpl, AveragePairsImpl, AverageBlocksImpl, PickBytesImpl, AverageQuadsImpl,
};
