#pragma once
// The reference arithmetic of every line primitive. Included by each variant's file, so the
// vector variants finish their remainders with exactly these formulas and the simple loops
// here auto-vectorise at each file's instruction set. Internal to picture/simd.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

inline void PlainMoveLine(const uint8_t* src, uint8_t* dst, uint32_t bytes) {
  if (bytes) std::memmove(dst, src, bytes);
}

inline void PlainFillLine16(uint8_t* dst, uint32_t cells, uint32_t value) {
  const uint8_t b0 = value & 0xFF, b1 = (value >> 8) & 0xFF;
  for (size_t i = 0; i < cells; ++i) dst[2 * i] = b0, dst[2 * i + 1] = b1;
}

inline void PlainFillLine24(uint8_t* dst, uint32_t pixels, uint32_t value) {
  const uint8_t b0 = value & 0xFF, b1 = (value >> 8) & 0xFF, b2 = (value >> 16) & 0xFF;
  for (size_t i = 0; i < pixels; ++i) dst[3 * i] = b0, dst[3 * i + 1] = b1, dst[3 * i + 2] = b2;
}

inline void PlainFillLine32(uint8_t* dst, uint32_t pixels, uint32_t value) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  for (size_t i = 0; i < pixels; ++i)
    for (int k = 0; k < 4; ++k) dst[4 * i + k] = b[k];
}

inline void PlainSetChannel32(uint8_t* dst, uint32_t pixels, uint32_t channel, uint8_t value) {
  channel &= 3;
  for (size_t i = 0; i < pixels; ++i) dst[4 * i + channel] = value;
}

// The byte blend with a weight pair that adds up to 255 (each term rounded apart).
inline uint8_t Blend255(unsigned s, unsigned d, unsigned ws, unsigned wd) {
  return uint8_t(((s * ws + 128) >> 8) + ((d * wd + 128) >> 8));
}

// d + floor((s - d) * (a + 1) / 256), kept unsigned.
inline uint8_t Blend256(unsigned s, unsigned d, unsigned a) { return uint8_t((d * (255 - a) + s * (a + 1)) >> 8); }

inline void BlendPixel32(const uint8_t* s, uint8_t* d, unsigned a) {
  if (a == 0) return;
  if (a == 255) {
    std::memcpy(d, s, 4);
    return;
  }
  for (int k = 0; k < 4; ++k) d[k] = Blend255(s[k], d[k], a, 255 - a);
}

template <int AlphaByte>
void PlainBlendLine32(const uint8_t* src, uint8_t* dst, uint32_t pixels) {
  for (size_t i = 0; i < pixels; ++i) BlendPixel32(src + 4 * i, dst + 4 * i, src[4 * i + AlphaByte]);
}

template <int AlphaByte>
void PlainBlendLine32Master(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t master) {
  for (size_t i = 0; i < pixels; ++i)
    BlendPixel32(src + 4 * i, dst + 4 * i, (src[4 * i + AlphaByte] * (master + 1u)) >> 8);
}

inline void PlainMixLine32(const uint8_t* src, uint8_t* dst, uint32_t pixels, uint8_t weight) {
  // The blend's weights would not fit at 255; mixing fully in is a copy.
  if (weight == 255) return PlainMoveLine(src, dst, 4 * pixels);
  for (size_t i = 0; i < size_t{4} * pixels; ++i) dst[i] = Blend255(src[i], dst[i], weight + 1u, 254u - weight);
}

inline void PlainBlendLine8(const uint8_t* src, uint8_t* dst, uint32_t bytes, const uint8_t* alpha) {
  for (size_t i = 0; i < bytes; ++i)
    if (alpha[i]) dst[i] = Blend256(src[i], dst[i], alpha[i]);
}

inline void PlainMixLine8(const uint8_t* src, uint8_t* dst, uint32_t bytes, uint8_t weight) {
  if (weight == 0) return;
  if (weight == 255) return PlainMoveLine(src, dst, bytes);
  for (size_t i = 0; i < bytes; ++i) dst[i] = Blend255(src[i], dst[i], weight, 255u - weight);
}

inline void PlainBlendLine8Master(const uint8_t* src, uint8_t* dst, uint32_t bytes, const uint8_t* alpha,
                                  uint8_t master) {
  for (size_t i = 0; i < bytes; ++i) {
    if (alpha[i] == 0) continue;
    const unsigned a = ((alpha[i] + 1u) * master) >> 8;
    if (a) dst[i] = a >= 255 ? src[i] : Blend256(src[i], dst[i], a);
  }
}

// Output bytes [from, count) of SubsampleLine, so vector variants can hand on their tail.
inline void PlainSubsampleFrom(const uint8_t* src, uint8_t* dst, uint32_t from, uint32_t count, int32_t stride,
                               uint32_t xShift, uint32_t yShift) {
  // Signed indices throughout: the stride may be negative.
  const uint8_t* s = src;
  const ptrdiff_t r = stride;
  switch ((xShift & 3) * 4 + (yShift & 3)) {
    case 0: PlainMoveLine(s + from, dst + from, count - from); break;
    case 1:
      for (ptrdiff_t i = from; i < count; ++i) dst[i] = uint8_t((s[i] + s[r + i]) >> 1);
      break;
    case 4:
      for (ptrdiff_t i = from; i < count; ++i) dst[i] = uint8_t((s[2 * i] + s[2 * i + 1]) >> 1);
      break;
    case 5:
      for (ptrdiff_t i = from; i < count; ++i)
        dst[i] = uint8_t((s[2 * i] + s[2 * i + 1] + s[r + 2 * i] + s[r + 2 * i + 1]) >> 2);
      break;
    case 8:
      for (ptrdiff_t i = from; i < count; ++i)
        dst[i] = uint8_t((s[4 * i] + s[4 * i + 1] + s[4 * i + 2] + s[4 * i + 3]) >> 2);
      break;
    case 10:
      for (ptrdiff_t i = from; i < count; ++i) {
        unsigned sum = 0;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x) sum += s[y * r + 4 * i + x];
        dst[i] = uint8_t(sum >> 4);
      }
      break;
    default: break;  // other pairs write nothing
  }
}

inline void PlainSubsampleLine(const uint8_t* src, uint8_t* dst, uint32_t count, int32_t stride, uint32_t xShift,
                               uint32_t yShift) {
  PlainSubsampleFrom(src, dst, 0, count, stride, xShift, yShift);
}

inline void PlainSplitLine(const uint8_t* src, uint8_t* first, uint8_t* second, uint32_t pairs) {
  for (size_t i = 0; i < pairs; ++i) first[i] = src[2 * i], second[i] = src[2 * i + 1];
}

}  // namespace
