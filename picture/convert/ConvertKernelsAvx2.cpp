// Compiled with -mavx2.
#include "picture/convert/ConvertKernels.h"
#include "picture/convert/MergeLines.h"
#include "picture/convert/PlainKernels.h"
#include "picture/convert/RgbToYuvVectorPlan.h"

#include <immintrin.h>

#include <cstring>

namespace {

struct TYuvConstants {
  __m256i cMul[4], cAdd, cAddBiased, c128, gain, alpha16;
  __m128i cShift;
  explicit TYuvConstants(const TYuvToRgb32Lut& lut)
      : cAdd(_mm256_set1_epi32(lut.cAdd)),
        cAddBiased(_mm256_set1_epi32(lut.cAdd - (int32_t{lut.lumaBias} << lut.cShift))),
        c128(_mm256_set1_epi32(128)),
        gain(_mm256_set1_epi16(lut.gainMul)),
        alpha16(_mm256_set1_epi16(255)),
        cShift(_mm_cvtsi32_si128(lut.cShift)) {
    for (int i = 0; i < 4; ++i) {
      cMul[i] = _mm256_set1_epi32(lut.cMul[i]);
    }
  }
  // An offset less the luma bias where biased, in 32-bit lanes.
  __m256i Offset(__m256i w, int i, __m256i add) const {
    return _mm256_sra_epi32(_mm256_add_epi32(_mm256_mullo_epi32(w, cMul[i]), add), cShift);
  }
  // 16-bit lanes holding each of 8 terms twice, for the two pixels of its pair.
  static __m256i PerPixel(__m256i t) { return _mm256_blend_epi16(t, _mm256_slli_epi32(t, 16), 0xAA); }
  __m256i Component(__m256i y, __m256i term) const {
    const __m256i x = _mm256_add_epi16(y, term);
    return _mm256_add_epi16(x, _mm256_mulhrs_epi16(x, gain));
  }
  // 16 pixels from 16 luma samples and the per-pixel terms of red, green and blue, the
  // pixel's bytes holding components kByte (0 red, 1 green, 2 blue, 3 alpha). The packs
  // clamp to 0..255; the byte and word unpacks place pack operands 0, 2, 1, 3 at bytes
  // 0-3, giving pixels 0-3 and 8-11, then 4-7 and 12-15.
  template <int kByte0, int kByte1, int kByte2, int kByte3>
  void Store(__m256i y, const __m256i (&t)[3], uint8_t* d) const {
    const __m256i c[4] = {Component(y, t[0]), Component(y, t[1]), Component(y, t[2]), alpha16};
    const __m256i low = _mm256_packus_epi16(c[kByte0], c[kByte2]), high = _mm256_packus_epi16(c[kByte1], c[kByte3]);
    const __m256i even = _mm256_unpacklo_epi8(low, high), odd = _mm256_unpackhi_epi8(low, high);
    const __m256i first = _mm256_unpacklo_epi16(even, odd), second = _mm256_unpackhi_epi16(even, odd);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_permute2x128_si256(first, second, 0x31));
  }
};

__m256i LoadChroma8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// The vector columns; returns how many pairs it did.
template <int kByte0, int kByte1, int kByte2, int kByte3>
int32_t Yuv420ToRgb32Vectors(const TYuvConstants& k, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                             const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t pairs) {
  ptrdiff_t i = 0;
  for (; i + 8 <= pairs; i += 8) {
    const __m256i u8 = _mm256_sub_epi32(LoadChroma8(u + i), k.c128);
    const __m256i v8 = _mm256_sub_epi32(LoadChroma8(v + i), k.c128);
    const __m256i t[3] = {
        TYuvConstants::PerPixel(k.Offset(v8, 0, k.cAddBiased)),
        TYuvConstants::PerPixel(_mm256_add_epi32(k.Offset(u8, 1, k.cAddBiased), k.Offset(v8, 2, k.cAdd))),
        TYuvConstants::PerPixel(k.Offset(u8, 3, k.cAddBiased))};
    k.Store<kByte0, kByte1, kByte2, kByte3>(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y0 + 2 * i))), t, d0 + 8 * i);
    k.Store<kByte0, kByte1, kByte2, kByte3>(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y1 + 2 * i))), t, d1 + 8 * i);
  }
  return i;
}

void Yuv420ToRgb32(const TYuvToRgb32Lut& lut, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                   uint8_t* d0, uint8_t* d1, int32_t pairs) {
  ptrdiff_t i = 0;
  if (lut.fixedExact) {
    const TYuvConstants k(lut);
    // The 32-bit layouts by the byte of red, green, blue and alpha.
    switch (lut.rShift << 18 | lut.gShift << 12 | lut.bShift << 6 | __builtin_ctz(lut.alpha)) {
      case 16 << 18 | 8 << 12 | 0 << 6 | 24:  // BGRA32
        i = Yuv420ToRgb32Vectors<2, 1, 0, 3>(k, y0, y1, u, v, d0, d1, pairs);
        break;
      case 0 << 18 | 8 << 12 | 16 << 6 | 24:  // RGBA32
        i = Yuv420ToRgb32Vectors<0, 1, 2, 3>(k, y0, y1, u, v, d0, d1, pairs);
        break;
      case 8 << 18 | 16 << 12 | 24 << 6 | 0:  // ARGB32
        i = Yuv420ToRgb32Vectors<3, 0, 1, 2>(k, y0, y1, u, v, d0, d1, pairs);
        break;
      case 24 << 18 | 16 << 12 | 8 << 6 | 0:  // ABGR32
        i = Yuv420ToRgb32Vectors<3, 2, 1, 0>(k, y0, y1, u, v, d0, d1, pairs);
        break;
      default: break;
    }
  }
  PlainYuv420ToRgb32(lut, y0 + 2 * i, y1 + 2 * i, u + i, v + i, d0 + 8 * i, d1 + 8 * i, pairs - i);
}

// Where the 16 pixels of one vector step sit: each 128-bit lane takes 8 of them, from
// the same lane of two loads, the second secondLoad bytes after the first. 24-bit pixels
// go in order (lane 0 pixels 0-7 from bytes 0-31, lane 1 pixels 8-15 from bytes 16-47);
// 32-bit pixels as lane 0 pixels 0-3 and 8-11, lane 1 pixels 4-7 and 12-15.
struct TPixelLanes {
  int32_t bytesPerPixel, secondLoad;
  int32_t Pixel(int32_t lane, int32_t k) const {
    return bytesPerPixel == 3 ? 8 * lane + k : (k < 4 ? 4 * lane + k : 8 + 4 * lane + k - 4);
  }
};

// Byte shuffles that gather byte `position` of the 16 pixels into 16-bit lanes.
struct TGather {
  __m256i first, second;
  TGather() = default;
  TGather(const TPixelLanes& lanes, int32_t position) {
    alignas(32) uint8_t a[32], b[32];
    std::memset(a, 0x80, 32);
    std::memset(b, 0x80, 32);
    for (int32_t lane = 0; lane < 2; ++lane) {
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t byte = lanes.Pixel(lane, k) * lanes.bytesPerPixel + position;
        const int32_t inFirst = byte - 16 * lane, inSecond = byte - lanes.secondLoad - 16 * lane;
        if (inFirst < 16) {
          a[16 * lane + 2 * k] = static_cast<uint8_t>(inFirst);
        } else {
          b[16 * lane + 2 * k] = static_cast<uint8_t>(inSecond);
        }
      }
    }
    first = _mm256_load_si256(reinterpret_cast<const __m256i*>(a));
    second = _mm256_load_si256(reinterpret_cast<const __m256i*>(b));
  }
  __m256i Apply(__m256i lo, __m256i hi) const {
    return _mm256_or_si256(_mm256_shuffle_epi8(lo, first), _mm256_shuffle_epi8(hi, second));
  }
};

// The 32-bit gather in fewer shuffles and constants: one shuffle per load puts two
// components of the lane's 4 pixels into 16-bit lanes 0-3 and 4-7, and 64-bit unpacks of
// the two loads give the 16 pixels in the lanes' order above.
struct TGather32 {
  __m256i pair, single;
  TGather32() = default;
  explicit TGather32(const TRgbToYuvVectorPlan& plan)
      : pair(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.pair32)))),
        single(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.single32)))) {}
  void Apply(__m256i lo, __m256i hi, __m256i (&x)[3]) const {
    const __m256i a = _mm256_shuffle_epi8(lo, pair), b = _mm256_shuffle_epi8(hi, pair);
    x[0] = _mm256_unpacklo_epi64(a, b);
    x[1] = _mm256_unpackhi_epi64(a, b);
    x[2] = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(lo, single), _mm256_shuffle_epi8(hi, single));
  }
};

// A table's multipliers and exceptions in vector form, laid out by its plan; exception e
// reads slot e, so every index and row is fixed at compile time.
struct TRgbToYuvConstants {
  TGather gather[3];
  TGather32 gather32;
  __m256i mul[3][3];  // [Y, U, V][slot]
  struct {
    __m256i value, rowMask[3];
  } exceptions[2];
  __m256i highOffset, highMul;
  __m256i luma, top, ones, lumaOrder, chromaGather, chromaOrder;
  int32_t secondLoad;
  TRgbToYuvConstants(const TRgbToYuvLut& lut, const TRgbToYuvVectorPlan& plan, int32_t bytesPerPixel, int32_t firstByte)
      : highOffset(_mm256_set1_epi16(plan.highOffset)),
        highMul(_mm256_set1_epi16(plan.highMul)),
        luma(_mm256_set1_epi8(static_cast<char>(lut.lumaOffset))),
        top(_mm256_set1_epi8(-128)),
        ones(_mm256_set1_epi16(1)),
        chromaGather(_mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7)),
        secondLoad(bytesPerPixel == 4 ? 32 : 16) {
    const TPixelLanes lanes{bytesPerPixel, secondLoad};
    for (int slot = 0; slot < 3; ++slot) {
      if (bytesPerPixel == 3) {
        gather[slot] = TGather(lanes, firstByte + plan.position[slot]);
      }
      for (int row = 0; row < 3; ++row) {
        mul[row][slot] = _mm256_set1_epi16(plan.mul[row][slot]);
      }
    }
    if (bytesPerPixel == 4) {
      gather32 = TGather32(plan);
    }
    for (int32_t e = 0; e < 2; ++e) {
      exceptions[e].value = _mm256_set1_epi16(plan.exceptionValue[e]);
      for (int row = 0; row < 3; ++row) {
        exceptions[e].rowMask[row] = _mm256_set1_epi16(row == plan.exceptionRow[e] ? -1 : 0);
      }
    }
    // A luma pack holds each lane's 8 pixels of the first 16, then of the next 16. A chroma
    // pack holds, per lane, U then V of the lane's four pairs of each 16; chromaGather puts
    // all U in lane 0 and all V in lane 1, and chromaOrder the pairs of each in order.
    const bool ordered = bytesPerPixel == 3;
    lumaOrder = ordered ? _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7) : _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    alignas(32) uint8_t order[32];
    for (int32_t group = 0; group < 4; ++group) {  // first 16 lane 0, lane 1, next 16 lane 0, lane 1
      for (int32_t w = 0; w < 4; ++w) {
        const int32_t pair = 8 * (group / 2) + lanes.Pixel(group % 2, 2 * w) / 2;
        order[pair] = order[16 + pair] = static_cast<uint8_t>(4 * group + w);
      }
    }
    chromaOrder = _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
  }
};

// 16 pixels of each line of a pair, from the pixel at s0 and s1: both lines' luma sums
// and the pair's chroma sums. One line at a time, so that its three components, three
// sums and the chroma sums fit the 16 registers; the multipliers are memory operands.
// With kHigh, the lone exception's share is taken in its high-half form.
template <EExceptions kMode, bool kHigh, int32_t kBytesPerPixel>
void RgbToYuvSums(const TRgbToYuvConstants& k, const uint8_t* s0, const uint8_t* s1, __m256i (&y)[2], __m256i& su,
                  __m256i& sv) {
  const uint8_t* ss[2] = {s0, s1};
  for (int line = 0; line < 2; ++line) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ss[line]));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ss[line] + k.secondLoad));
    __m256i x[3];
    if constexpr (kBytesPerPixel == 4) {
      k.gather32.Apply(lo, hi, x);
    } else {
      for (int j = 0; j < 3; ++j) {
        x[j] = k.gather[j].Apply(lo, hi);
      }
    }
    constexpr int kHighRow = !kHigh ? -1 : kMode == EExceptions::OneOnY ? 0 : 1;
    const auto term = [&](int row, int j) {
      return j == 0 && row == kHighRow ? _mm256_mulhi_epi16(_mm256_add_epi16(x[0], k.highOffset), k.highMul)
                                       : _mm256_mulhrs_epi16(x[j], k.mul[row][j]);
    };
    __m256i sums[3];
    for (int row = 0; row < 3; ++row) {
      sums[row] = _mm256_add_epi16(_mm256_add_epi16(term(row, 0), term(row, 1)), term(row, 2));
    }
    // An exception's delta is 1: the compare's all-ones lanes are subtracted.
    if constexpr (!kHigh && (kMode == EExceptions::OneOnY || kMode == EExceptions::OneOnU)) {
      const int row = kMode == EExceptions::OneOnY ? 0 : 1;
      sums[row] = _mm256_sub_epi16(sums[row], _mm256_cmpeq_epi16(x[0], k.exceptions[0].value));
    } else if constexpr (kMode == EExceptions::Two) {
      for (int e = 0; e < 2; ++e) {
        const __m256i hit = _mm256_cmpeq_epi16(x[e], k.exceptions[e].value);
        for (int row = 0; row < 3; ++row) {
          sums[row] = _mm256_sub_epi16(sums[row], _mm256_and_si256(hit, k.exceptions[e].rowMask[row]));
        }
      }
    }
    y[line] = sums[0];
    su = line == 0 ? sums[1] : _mm256_add_epi16(su, sums[1]);
    sv = line == 0 ? sums[2] : _mm256_add_epi16(sv, sums[2]);
  }
}

// What phaddw gives, in cheaper steps: per lane the sums of the word pairs of a, then of b.
__m256i PairSums(__m256i a, __m256i b, __m256i ones) {
  return _mm256_packs_epi32(_mm256_madd_epi16(a, ones), _mm256_madd_epi16(b, ones));
}

constexpr intptr_t kPrefetchAhead = 2048;

// The vector columns, 32 pixels of each line per step; returns how many pairs it did.
template <EExceptions kMode, bool kHigh, int32_t kBytesPerPixel>
int32_t RgbToYuv420Vectors(const TRgbToYuvConstants& k, const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1,
                           uint8_t* u, uint8_t* v, int32_t pairs) {
  constexpr int32_t step = 16 * kBytesPerPixel;
  ptrdiff_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    // Both source lines 2 KiB ahead, one prefetch per cache line: the loop runs two load
    // and four store streams, and whole frames came out a few percent faster with it.
    for (int32_t at = 0; at < 2 * step; at += 64) {
      _mm_prefetch(reinterpret_cast<const char*>(s0 + 2 * i * kBytesPerPixel + at + kPrefetchAhead), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(s1 + 2 * i * kBytesPerPixel + at + kPrefetchAhead), _MM_HINT_T0);
    }
    // Each half's chroma is rounded before the next half, which leaves fewer vectors live.
    __m256i y[2][2], c[2];  // [half][line], [half]
    for (ptrdiff_t half = 0; half < 2; ++half) {
      const intptr_t at = 2 * i * kBytesPerPixel + half * step;
      __m256i su, sv;
      RgbToYuvSums<kMode, kHigh, kBytesPerPixel>(k, s0 + at, s1 + at, y[half], su, sv);
      c[half] = _mm256_srai_epi16(PairSums(su, sv, k.ones), 2);
    }
    // The luma sums are never negative, so the offset is added after the clamp.
    uint8_t* const yy[2] = {y0 + 2 * i, y1 + 2 * i};
    for (int line = 0; line < 2; ++line) {
      const __m256i bytes = _mm256_adds_epu8(_mm256_packus_epi16(y[0][line], y[1][line]), k.luma);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(yy[line]), _mm256_permutevar8x32_epi32(bytes, k.lumaOrder));
    }
    // clamp((s + 512) >> 2, 0, 255) is clamp(s >> 2, -128, 127) + 128: a signed pack and a
    // flip of the top bit.
    const __m256i chroma = _mm256_shuffle_epi8(
        _mm256_permutevar8x32_epi32(_mm256_xor_si256(_mm256_packs_epi16(c[0], c[1]), k.top), k.chromaGather),
        k.chromaOrder);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm256_castsi256_si128(chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm256_extracti128_si256(chroma, 1));
  }
  return i;
}

void RgbToYuv420(const TRgbToYuvLut& lut, const TRgbToYuvLines& lines, int32_t bytesPerPixel, int32_t firstByte) {
  const TRgbToYuvVectorPlan plan = PlanRgbToYuvVectors(lut, firstByte);
  const TRgbToYuvConstants k(lut, plan, bytesPerPixel, firstByte);
  using TVectors = int32_t (*)(const TRgbToYuvConstants&, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                               uint8_t*, int32_t);
  // [32-bit pixels][mode], and the lone exceptions in high-half form.
  constexpr TVectors kVectors[2][4] = {
      {RgbToYuv420Vectors<EExceptions::None, false, 3>, RgbToYuv420Vectors<EExceptions::OneOnY, false, 3>,
       RgbToYuv420Vectors<EExceptions::OneOnU, false, 3>, RgbToYuv420Vectors<EExceptions::Two, false, 3>},
      {RgbToYuv420Vectors<EExceptions::None, false, 4>, RgbToYuv420Vectors<EExceptions::OneOnY, false, 4>,
       RgbToYuv420Vectors<EExceptions::OneOnU, false, 4>, RgbToYuv420Vectors<EExceptions::Two, false, 4>}};
  constexpr TVectors kHighVectors[2][2] = {
      {RgbToYuv420Vectors<EExceptions::OneOnY, true, 3>, RgbToYuv420Vectors<EExceptions::OneOnU, true, 3>},
      {RgbToYuv420Vectors<EExceptions::OneOnY, true, 4>, RgbToYuv420Vectors<EExceptions::OneOnU, true, 4>}};
  const bool wide = bytesPerPixel == 4;
  const TVectors vectors = !plan.usable ? nullptr
                           : plan.high  ? kHighVectors[wide][plan.mode == EExceptions::OneOnU]
                                        : kVectors[wide][static_cast<int>(plan.mode)];
  RgbToYuv420Stripe(lut, lines, bytesPerPixel, firstByte,
                    [&](const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v) {
                      if (!vectors) {
                        return 0;
                      }
                      return vectors(k, s0, s1, y0, y1, plan.swapChroma ? v : u, plan.swapChroma ? u : v, lines.pairs);
                    });
}

// 16 pairs per step. Each byte parity goes into 16-bit lanes, the even bytes masked and the
// odd ones shifted down; chroma is summed there, so the floor of the average needs no
// byte trick.
void Packed422ToYuv420(const uint8_t* s0, const uint8_t* s1, int32_t lumaByte, uint8_t* y0, uint8_t* y1, uint8_t* u,
                       uint8_t* v, int32_t pairs) {
  const __m256i low = _mm256_set1_epi16(0x00FF), halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const bool lumaOdd = lumaByte == 1;
  const auto pick = [low](__m256i x, bool odd) { return odd ? _mm256_srli_epi16(x, 8) : _mm256_and_si256(x, low); };
  const auto load = [](const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
  ptrdiff_t i = 0;
  for (; i + 16 <= pairs; i += 16) {
    const __m256i a[2] = {load(s0 + 4 * i), load(s0 + 4 * i + 32)};
    const __m256i b[2] = {load(s1 + 4 * i), load(s1 + 4 * i + 32)};
    // Luma: the packs take lanes in turn, and the 64-bit permute puts pixels 0-31 in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + 2 * i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(pick(a[0], lumaOdd), pick(a[1], lumaOdd)), 0xD8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + 2 * i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(pick(b[0], lumaOdd), pick(b[1], lumaOdd)), 0xD8));
    __m256i c[2];
    for (int k = 0; k < 2; ++k) {
      c[k] = _mm256_srli_epi16(_mm256_add_epi16(pick(a[k], !lumaOdd), pick(b[k], !lumaOdd)), 1);
    }
    // U V byte pairs of pairs 0-3, 8-11 (lane 0) and 4-7, 12-15 (lane 1); split, packed as
    // U then V of each lane, and brought in order by 32-bit groups.
    const __m256i uv = _mm256_packus_epi16(c[0], c[1]);
    const __m256i planar =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_and_si256(uv, low), _mm256_srli_epi16(uv, 8)), halves);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm256_castsi256_si128(planar));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm256_extracti128_si256(planar, 1));
  }
  Packed422ToYuv420Impl(s0 + 4 * i, s1 + 4 * i, lumaByte, y0 + 2 * i, y1 + 2 * i, u + i, v + i, pairs - i);
}

}  // namespace

const TConvertKernels convert_kernels::kAvx2 = {
    Yuv420ToRgb32, RgbToYuv420, AverageLinesImpl, AveragePairsImpl, AverageBlocksImpl, Packed422ToYuv420,
};

const TConvertKernels convert_kernels::kAvx512 = {
    Yuv420ToRgb32,     convert_kernels::RgbToYuv420Avx512, AverageLinesImpl, AveragePairsImpl, AverageBlocksImpl,
    Packed422ToYuv420,
};
