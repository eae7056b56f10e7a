#pragma once
// The reference arithmetic of every resample loop. Included by each variant's file, so the
// vector variants finish their remainders with exactly these formulas. Sums are 32-bit and
// wrap as unsigned values, as vector lanes do; a vertical-pass value saturates to 16 bits.
// Internal to picture/scale.

#include "picture/scale/FilterBank.h"

#include <algorithm>
#include <cstdint>

namespace {

inline int16_t Saturate16(uint32_t sum) { return int16_t(std::clamp(int32_t(sum) >> 6, -32768, 32767)); }
inline uint8_t Clip8(uint32_t sum, int32_t lo, int32_t hi) { return uint8_t(std::clamp(int32_t(sum) >> 6, lo, hi)); }

// Vertical pass over `bytes` bytes from byte `from` on.
inline void PlainVerticalBytes(const uint8_t* src, int16_t* dst, int32_t from, int32_t bytes,
                               const TFilterDescriptor* d) {
  const int32_t taps = d->max_tap;
  if (taps == 1) {
    const uint8_t* s = src + d->pos_weight[0];
    for (int32_t i = from; i < bytes; ++i) dst[i] = s[i];
    return;
  }
  for (int32_t i = from; i < bytes; ++i) {
    uint32_t sum = 0;
    for (int32_t k = 0; k < taps; ++k) sum += uint32_t(src[d->pos_weight[2 * k] + i]) * uint32_t(d->pos_weight[2 * k + 1]);
    dst[i] = Saturate16(sum);
  }
}

// One horizontal output of `comps` components from filter f of descriptor d.
inline void PlainHorizontalPixel(const int16_t* src, uint8_t* dst, const TFilterDescriptor& d, int32_t f,
                                 int32_t comps, int32_t lo, int32_t hi) {
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < d.max_tap; ++k) {
    const int16_t* s = src + d.Position(k, f);
    const uint32_t w = uint32_t(d.Weight(k, f));
    for (int32_t c = 0; c < comps; ++c) sum[c] += uint32_t(int32_t(s[c])) * w;
  }
  for (int32_t c = 0; c < comps; ++c) dst[c] = Clip8(sum[c], lo, hi);
}

// Horizontal outputs from..width-1 of a bank of `comps`-component pixels.
inline void PlainHorizontal(const int16_t* src, uint8_t* dst, int32_t from, int32_t width, const TFilterDescriptor* bank,
                            int32_t comps, int32_t lo, int32_t hi) {
  for (int32_t j = from; j < width; ++j) {
    const TFilterDescriptor& d = bank[j / bank->n_filter];
    PlainHorizontalPixel(src, dst + j * comps, d, j % d.n_filter, comps, lo, hi);
  }
}

inline void PlainCopy(const int16_t* src, uint8_t* dst, int32_t from, int32_t count, int32_t lo, int32_t hi) {
  for (int32_t j = from; j < count; ++j) dst[j] = uint8_t(std::clamp<int32_t>(src[j], lo, hi));
}

inline void PlainRgb15HLine(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* d) {
  for (int32_t x = 0; x < Width; ++x) {
    int32_t sum[3] = {0, 0, 0};
    for (int32_t k = 0; k < d->max_tap; ++k) {
      const uint8_t* p = Src + d->pos_weight[2 * k] + 2 * x;
      const int32_t pix = p[0] | (p[1] << 8), w = d->pos_weight[2 * k + 1];
      sum[0] += ((pix >> 10) & 31) * w;
      sum[1] += ((pix >> 5) & 31) * w;
      sum[2] += (pix & 31) * w;
    }
    for (int c = 0; c < 3; ++c) Dst[3 * x + c] = int16_t(std::clamp(sum[c], 0, 1984) >> 6);
  }
}

inline void StoreRgb15(uint8_t* dst, int32_t c0, int32_t c1, int32_t c2) {
  const uint32_t pix = 0x8000u | uint32_t(c0) << 10 | uint32_t(c1) << 5 | uint32_t(c2);
  dst[0] = uint8_t(pix), dst[1] = uint8_t(pix >> 8);
}

inline void PlainRgb15VLine(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor* bank, int32_t,
                            int32_t) {
  for (int32_t j = 0; j < Width; ++j) {
    const TFilterDescriptor& d = bank[j / bank->n_filter];
    const int32_t f = j % d.n_filter;
    int32_t sum[3] = {0, 0, 0};
    for (int32_t k = 0; k < d.max_tap; ++k) {
      const int16_t* s = Src + d.Position(k, f);
      for (int c = 0; c < 3; ++c) sum[c] += s[c] * d.Weight(k, f);
    }
    StoreRgb15(Dst + 2 * j, std::clamp(sum[0], 0, 1984) >> 6, std::clamp(sum[1], 0, 1984) >> 6,
               std::clamp(sum[2], 0, 1984) >> 6);
  }
}

inline void PlainRgb15VCopy(const int16_t* Src, uint8_t* Dst, int32_t Width, const TFilterDescriptor*, int32_t,
                            int32_t) {
  for (int32_t j = 0; j < Width; ++j)
    StoreRgb15(Dst + 2 * j, std::clamp<int32_t>(Src[3 * j], 0, 31), std::clamp<int32_t>(Src[3 * j + 1], 0, 31),
               std::clamp<int32_t>(Src[3 * j + 2], 0, 31));
}

}  // namespace
