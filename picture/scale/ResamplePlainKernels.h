#pragma once
// The reference arithmetic of every resample loop. Included by each variant's file, so the
// vector variants finish their remainders with exactly these formulas. Sums are 32-bit and
// wrap as unsigned values, as vector lanes do; a horizontal-pass value saturates to 16 bits.
// Internal to picture/scale.

#include "picture/scale/FilterBank.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Both passes carry 6 fractional bits: the output is the sum in 4096ths, rounded.
constexpr int32_t kOutputShift = 12;
constexpr uint32_t kOutputRound = 1u << (kOutputShift - 1);

inline int16_t Saturate16(uint32_t sum) { return int16_t(std::clamp(int32_t(sum), -32768, 32767)); }
inline int32_t Output(uint32_t sum) { return int32_t(sum + kOutputRound) >> kOutputShift; }

// Horizontal outputs from..width-1 of a bank of `comps`-byte pixels.
inline void PlainHorizontal(const uint8_t* src, int16_t* dst, int32_t from, int32_t width,
                            const TFilterDescriptor* bank, int32_t comps) {
  for (int32_t j = from; j < width; ++j) {
    const TFilterDescriptor& d = bank[j / bank->n_filter];
    const int32_t f = j % d.n_filter;
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < d.max_tap; ++k) {
      const uint8_t* s = src + d.Position(k, f);
      const uint32_t w = uint32_t(d.Weight(k, f));
      for (int32_t c = 0; c < comps; ++c) sum[c] += uint32_t(s[c]) * w;
    }
    for (int32_t c = 0; c < comps; ++c) dst[j * comps + c] = Saturate16(sum[c]);
  }
}

inline void PlainWiden(const uint8_t* src, int16_t* dst, int32_t from, int32_t count) {
  for (int32_t i = from; i < count; ++i) dst[i] = int16_t(src[i] << 6);
}

// Vertical outputs from..count-1, one value each.
inline void PlainVertical(const int16_t* const* lines, uint8_t* dst, int32_t from, int32_t count,
                          const TFilterDescriptor* d, int32_t lo, int32_t hi) {
  for (int32_t i = from; i < count; ++i) {
    uint32_t sum = 0;
    for (int32_t k = 0; k < d->max_tap; ++k) sum += uint32_t(int32_t(lines[k][i])) * uint32_t(d->pos_weight[2 * k + 1]);
    dst[i] = uint8_t(std::clamp(Output(sum), lo, hi));
  }
}

// 15-bit pixels: bits 10-14, 5-9 and 0-4 become three 16-bit values.
inline int32_t Rgb15Component(const uint8_t* p, int32_t c) { return ((p[0] | p[1] << 8) >> (10 - 5 * c)) & 31; }

inline void PlainRgb15Horizontal(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor* bank) {
  for (int32_t j = 0; j < Width; ++j) {
    const TFilterDescriptor& d = bank[j / bank->n_filter];
    const int32_t f = j % d.n_filter;
    uint32_t sum[3] = {0, 0, 0};
    for (int32_t k = 0; k < d.max_tap; ++k) {
      const uint8_t* p = Src + d.Position(k, f);
      for (int32_t c = 0; c < 3; ++c) sum[c] += uint32_t(Rgb15Component(p, c)) * uint32_t(d.Weight(k, f));
    }
    for (int32_t c = 0; c < 3; ++c) Dst[3 * j + c] = Saturate16(sum[c]);
  }
}

inline void PlainRgb15Widen(const uint8_t* Src, int16_t* Dst, int32_t Width, const TFilterDescriptor*) {
  for (ptrdiff_t j = 0; j < Width; ++j)
    for (int32_t c = 0; c < 3; ++c) Dst[3 * j + c] = int16_t(Rgb15Component(Src + 2 * j, c) << 6);
}

inline void PlainRgb15Vertical(const int16_t* const* Lines, uint8_t* Dst, int32_t Width, const TFilterDescriptor* d,
                               int32_t, int32_t) {
  for (ptrdiff_t j = 0; j < Width; ++j) {
    uint32_t pix = 0x8000u;
    for (int32_t c = 0; c < 3; ++c) {
      uint32_t sum = 0;
      for (int32_t k = 0; k < d->max_tap; ++k)
        sum += uint32_t(int32_t(Lines[k][3 * j + c])) * uint32_t(d->pos_weight[2 * k + 1]);
      pix |= uint32_t(std::clamp(Output(sum), 0, 31)) << (10 - 5 * c);
    }
    Dst[2 * j] = uint8_t(pix), Dst[2 * j + 1] = uint8_t(pix >> 8);
  }
}

}  // namespace
