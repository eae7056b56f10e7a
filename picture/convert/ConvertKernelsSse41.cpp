// Compiled with -msse4.1.
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/MergeLines.h"
#include "picture/convert/PlainKernels.h"

#include <immintrin.h>

#include <cstring>

namespace {

// The canonical order of a pixel's bytes after the unpacks below (red, blue, green, alpha),
// by component (0 red, 1 green, 2 blue, 3 alpha).
constexpr int kCanonical[4] = {0, 2, 1, 3};

// Vector form of a YUV to RGB table. Chroma goes through Offset and PerPixel once, then Store adds
// the terms to the luma of each of the two lines.
struct TYuvConstants {
  __m128i cMul[4], cAdd, cAddBiased, cShift, c128, gain, alpha16, pixelOrder;
  // cAddBiased takes the luma bias off before the shift. The bias is a whole multiple of 1 <<
  // cShift there, so the result equals subtracting it afterwards: with shift 4 and bias 3, (100 -
  // 48) >> 4 and (100 >> 4) - 3 are both 3.
  explicit TYuvConstants(const TYuvToRgb32Lut& lut)
      : cAdd(_mm_set1_epi32(lut.cAdd)),
        cAddBiased(_mm_set1_epi32(lut.cAdd - (int32_t{lut.lumaBias} << lut.cShift))),
        cShift(_mm_cvtsi32_si128(lut.cShift)),
        c128(_mm_set1_epi32(128)),
        gain(_mm_set1_epi16(lut.gainMul)),
        alpha16(_mm_set1_epi16(255)) {
    for (int i = 0; i < 4; ++i) {
      cMul[i] = _mm_set1_epi32(lut.cMul[i]);
    }
    // A shift divided by 8 is the component's byte in the stored pixel, and alpha's byte comes
    // from its lowest set bit, so alpha must not be 0 and the four bytes must differ. With red at
    // shift 16, green at 8, blue at 0 and alpha in the top byte, the order of each pixel becomes
    // 1, 2, 0, 3, which stores blue, green, red, alpha.
    int component[4];
    component[lut.rShift / 8] = 0;
    component[lut.gShift / 8] = 1;
    component[lut.bShift / 8] = 2;
    component[__builtin_ctz(lut.alpha) / 8] = 3;
    alignas(16) uint8_t order[16];
    for (int byte = 0; byte < 16; ++byte) {
      order[byte] = static_cast<uint8_t>((byte & ~3) + kCanonical[component[byte & 3]]);
    }
    pixelOrder = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
  }
  // An offset less the luma bias where biased, in 32-bit lanes.
  __m128i Offset(__m128i w, int i, __m128i add) const {
    // The arithmetic shift rounds down for negative values too. Its count sits in a register
    // because it comes from the table at run time.
    return _mm_sra_epi32(_mm_add_epi32(_mm_mullo_epi32(w, cMul[i]), add), cShift);
  }
  // 16-bit lanes holding each of 4 terms twice, for the two pixels of its pair.
  static __m128i PerPixel(__m128i t) { return _mm_blend_epi16(t, _mm_slli_epi32(t, 16), 0xAA); }
  // mulhrs alone scales by less than one, so x is added back to reach factors of 1 + gain / 32768.
  // With gain 5000, x = 100 gains 15 and becomes 115. The result may leave 0..255, as the clamp
  // comes later in Store.
  __m128i Component(__m128i y, __m128i term) const {
    const __m128i x = _mm_add_epi16(y, term);
    return _mm_add_epi16(x, _mm_mulhrs_epi16(x, gain));
  }
  // 8 pixels from 8 luma samples and the per-pixel terms of red, green and blue; the
  // saturating packs clamp to 0..255.
  void Store(__m128i y, const __m128i (&t)[3], uint8_t* d) const {
    const __m128i rg = _mm_packus_epi16(Component(y, t[0]), Component(y, t[1]));
    const __m128i ba = _mm_packus_epi16(Component(y, t[2]), alpha16);
    // rb holds red and blue bytes in turn and ga green and alpha, so the 16-bit unpack yields
    // whole pixels in the order that pixelOrder expects.
    const __m128i rb = _mm_unpacklo_epi8(rg, ba), ga = _mm_unpackhi_epi8(rg, ba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(_mm_unpacklo_epi16(rb, ga), pixelOrder));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(_mm_unpackhi_epi16(rb, ga), pixelOrder));
  }
};

// Reads exactly four bytes, so the last vector step does not run past the chroma samples it was
// given; memcpy also lifts any alignment need.
__m128i LoadChroma4(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, 4);
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
}

__m128i LoadLuma8(const uint8_t* p) { return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }

// Each step turns four chroma pairs into eight pixels on both lines. With 10 pairs, two steps do 8
// and the plain kernel does the last 2; without fixedExact, i stays 0 and the plain kernel does
// them all.
void Yuv420ToRgb32(const TYuvToRgb32Lut& lut, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                   uint8_t* d0, uint8_t* d1, int32_t pairs) {
  ptrdiff_t i = 0;
  if (lut.fixedExact) {
    const TYuvConstants k(lut);
    for (; i + 4 <= pairs; i += 4) {
      const __m128i u4 = _mm_sub_epi32(LoadChroma4(u + i), k.c128);
      const __m128i v4 = _mm_sub_epi32(LoadChroma4(v + i), k.c128);
      // Green is the sum of a U and a V offset, so just one of the two carries the luma bias; with
      // both biased it would be subtracted twice.
      const __m128i t[3] = {
          TYuvConstants::PerPixel(k.Offset(v4, 0, k.cAddBiased)),
          TYuvConstants::PerPixel(_mm_add_epi32(k.Offset(u4, 1, k.cAddBiased), k.Offset(v4, 2, k.cAdd))),
          TYuvConstants::PerPixel(k.Offset(u4, 3, k.cAddBiased))};
      k.Store(LoadLuma8(y0 + 2 * i), t, d0 + 8 * i);
      k.Store(LoadLuma8(y1 + 2 * i), t, d1 + 8 * i);
    }
  }
  PlainYuv420ToRgb32(lut, y0 + 2 * i, y1 + 2 * i, u + i, v + i, d0 + 8 * i, d1 + 8 * i, pairs - i);
}

// Byte shuffles that gather byte `position` of 8 pixels into 16-bit lanes: from a load of
// the first pixels (lanes below split) and from a load starting at byte secondStart.
struct TGather {
  __m128i first, second;
  // Index 0x80 makes the byte shuffle write zero. That clears the high byte of each 16-bit lane
  // and the lanes served by the other load, so Apply can join both halves with OR. For 3-byte
  // pixels with secondStart 8, byte 0 of pixel 4 is index 12 of the first load, and byte 0 of
  // pixel 5 (byte 15) is index 7 of the second.
  TGather(int32_t bytesPerPixel, int32_t position, int32_t split, int32_t secondStart) {
    alignas(16) uint8_t a[16], b[16];
    std::memset(a, 0x80, 16);
    std::memset(b, 0x80, 16);
    for (ptrdiff_t px = 0; px < 8; ++px) {
      const ptrdiff_t byte = px * bytesPerPixel + position;
      if (px < split) {
        a[2 * px] = static_cast<uint8_t>(byte);
      } else {
        b[2 * px] = static_cast<uint8_t>(byte - secondStart);
      }
    }
    first = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
    second = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
  }
  __m128i Apply(__m128i lo, __m128i hi) const {
    return _mm_or_si128(_mm_shuffle_epi8(lo, first), _mm_shuffle_epi8(hi, second));
  }
};

// The multipliers and exceptions of a table in vector form.
struct TRgbToYuvTerms {
  __m128i mul[3][3];
  // Corrections for single input values: where the byte at this position equals value, delta is
  // added to the sum of this row (0 for Y, 1 for U, otherwise V).
  struct {
    int32_t row, position;
    __m128i value, delta;
  } exceptions[9];
  int32_t exceptionCount;
  explicit TRgbToYuvTerms(const TRgbToYuvLut& lut) : exceptionCount(lut.exceptionCount) {
    for (int t = 0; t < 3; ++t) {
      for (int j = 0; j < 3; ++j) {
        mul[t][j] = _mm_set1_epi16(lut.mul[t][j]);
      }
    }
    // The table's count must fit the nine slots. Slots past it stay unset, and Line stops at the
    // same count.
    for (int32_t e = 0; e < exceptionCount; ++e) {
      const TRgbToYuvException& x = lut.exceptions[e];
      exceptions[e] = {x.row, x.position, _mm_set1_epi16(x.value), _mm_set1_epi16(x.delta)};
    }
  }
  // One line's Y and its U and V shares added to su and sv, from the bytes of each position.
  __m128i Line(const __m128i (&x)[3], __m128i y, __m128i& su, __m128i& sv) const {
    // Each product is rounded on its own before the sum, just as the plain kernel adds three
    // separate table entries. A byte of 200 with multiplier 9000 gives (1800000 + 16384) >> 15 =
    // 55.
    for (int j = 0; j < 3; ++j) {
      y = _mm_add_epi16(y, _mm_mulhrs_epi16(x[j], mul[0][j]));
      su = _mm_add_epi16(su, _mm_mulhrs_epi16(x[j], mul[1][j]));
      sv = _mm_add_epi16(sv, _mm_mulhrs_epi16(x[j], mul[2][j]));
    }
    for (int32_t e = 0; e < exceptionCount; ++e) {
      const auto& ex = exceptions[e];
      // The compare yields all ones or zero per lane, so the AND leaves delta in matching lanes
      // and 0 elsewhere, without a branch.
      const __m128i hit = _mm_and_si128(_mm_cmpeq_epi16(x[ex.position], ex.value), ex.delta);
      if (ex.row == 0) {
        y = _mm_add_epi16(y, hit);
      } else if (ex.row == 1) {
        su = _mm_add_epi16(su, hit);
      } else {
        sv = _mm_add_epi16(sv, hit);
      }
    }
    return y;
  }
};

// The vector columns; returns how many pairs it did.
int32_t RgbToYuv420Vectors(const TRgbToYuvLut& lut, const TGather (&gather)[3], const TRgbToYuvTerms& terms,
                           const uint8_t* s0, const uint8_t* s1, int32_t bytesPerPixel, int32_t secondStart,
                           uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v, int32_t pairs) {
  const __m128i luma = _mm_set1_epi16(lut.lumaOffset), round = _mm_set1_epi16(512);
  ptrdiff_t i = 0;
  for (; i + 4 <= pairs; i += 4) {
    // Cleared for each group of four pairs and then fed by both lines, so after the inner loop
    // every lane holds the chroma of two pixels, one above the other.
    __m128i su = _mm_setzero_si128(), sv = _mm_setzero_si128();
    const uint8_t* ss[2] = {s0 + 2 * i * bytesPerPixel, s1 + 2 * i * bytesPerPixel};
    uint8_t* ys[2] = {y0 + 2 * i, y1 + 2 * i};
    for (int line = 0; line < 2; ++line) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ss[line]));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ss[line] + secondStart));
      const __m128i x[3] = {gather[0].Apply(lo, hi), gather[1].Apply(lo, hi), gather[2].Apply(lo, hi)};
      const __m128i y = terms.Line(x, luma, su, sv);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(ys[line]), _mm_packus_epi16(y, y));
    }
    // The horizontal add joins neighbouring columns, which completes the 2x2 blocks: U in the low
    // four lanes, V in the high four. After the pack, U's bytes are the first 32-bit word and V's
    // the second.
    const __m128i c = _mm_srai_epi16(_mm_add_epi16(_mm_hadd_epi16(su, sv), round), 2);
    const __m128i bytes = _mm_packus_epi16(c, c);
    const int32_t uw = _mm_cvtsi128_si32(bytes), vw = _mm_extract_epi32(bytes, 1);
    std::memcpy(u + i, &uw, 4);
    std::memcpy(v + i, &vw, 4);
  }
  return i;
}

void RgbToYuv420(const TRgbToYuvLut& lut, const TRgbToYuvLines& lines, int32_t bytesPerPixel, int32_t firstByte) {
  // Eight pixels come from two 16-byte loads. At 4 bytes each load holds four pixels. At 3 bytes
  // the first load holds five whole pixels and the second starts at byte 8, so it ends at byte 24
  // with the eighth pixel and reads nothing beyond the group.
  const int32_t split = bytesPerPixel == 4 ? 4 : 5;
  const int32_t secondStart = bytesPerPixel == 4 ? 16 : 8;
  const TGather gather[3] = {TGather(bytesPerPixel, firstByte, split, secondStart),
                             TGather(bytesPerPixel, firstByte + 1, split, secondStart),
                             TGather(bytesPerPixel, firstByte + 2, split, secondStart)};
  const TRgbToYuvTerms terms(lut);
  RgbToYuv420Stripe(lut, lines, bytesPerPixel, firstByte,
                    [&](const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v) {
                      // Without an exact fixed-point form the vectors would differ from the
                      // tables, so the plain kernel takes the full line.
                      if (!lut.fixedExact) {
                        return 0;
                      }
                      return RgbToYuv420Vectors(lut, gather, terms, s0, s1, bytesPerPixel, secondStart, y0, y1, u, v,
                                                lines.pairs);
                    });
}

}  // namespace

const TConvertKernels convert_kernels::kSse41 = {
    Yuv420ToRgb32, RgbToYuv420, AverageLinesImpl, AveragePairsImpl, AverageBlocksImpl, Packed422ToYuv420Impl,
};
