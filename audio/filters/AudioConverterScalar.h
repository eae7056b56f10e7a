#pragma once
// One sample of each format to and from float: the plain arithmetic, also used by the
// vector kernels for the samples after their last whole block. Clipping compares so
// that NaN lands on the low limit, as the vector min/max instructions do.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace audio_scalar {

template <class T>
inline T Clamp(T v, T lo, T hi) {
  v = v > lo ? v : lo;
  return v < hi ? v : hi;
}

inline int32_t Sign24(uint32_t v) { return int32_t(v ^ 0x800000u) - 0x800000; }

inline float ReadS8(const uint8_t* p) { return float(int8_t(p[0])) / 128.0f; }
inline float ReadU8(const uint8_t* p) { return float(int(p[0]) - 128) / 128.0f; }
inline float ReadS16Le(const uint8_t* p) { return float(int16_t(p[0] | p[1] << 8)) / 32768.0f; }
inline float ReadS16Be(const uint8_t* p) { return float(int16_t(p[1] | p[0] << 8)) / 32768.0f; }
inline float ReadS24Le(const uint8_t* p) { return float(Sign24(p[0] | p[1] << 8 | uint32_t(p[2]) << 16)) / 8388608.0f; }
inline float ReadS24Be(const uint8_t* p) { return float(Sign24(p[2] | p[1] << 8 | uint32_t(p[0]) << 16)) / 8388608.0f; }
inline int32_t LoadS32Le(const uint8_t* p) { return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
// Rounded to single precision once; 2^-31 is exact.
inline float ReadS32Le(const uint8_t* p) { return float(LoadS32Le(p)) * (1.0f / 2147483648.0f); }
inline float ReadS32Be(const uint8_t* p) {
  const int32_t v = int32_t(p[3] | p[2] << 8 | p[1] << 16 | uint32_t(p[0]) << 24);
  return float(double(v) / 2147483647.0);
}
inline float ReadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline float ReadF64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return float(v);
}

inline void WriteS8(float x, uint8_t* p) { p[0] = uint8_t(int8_t(Clamp(x * 128.0f, -128.0f, 127.0f))); }
inline void WriteU8(float x, uint8_t* p) { p[0] = uint8_t(int(Clamp(x * 128.0f, -128.0f, 127.0f)) + 128); }
// Round to nearest, ties to even (the processor's default mode).
inline int16_t RoundS16(float x) { return int16_t(std::lrint(Clamp(x * 32768.0f, -32768.0f, 32767.0f))); }
inline void WriteS16Le(float x, uint8_t* p) {
  const uint16_t v = uint16_t(RoundS16(x));
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteS16Be(float x, uint8_t* p) {
  const uint16_t v = uint16_t(int16_t(Clamp(x * 32768.0f, -32768.0f, 32767.0f)));
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline uint32_t TruncS24(float x) { return uint32_t(int32_t(Clamp(x * 8388608.0f, -8388608.0f, 8388607.0f))); }
inline void WriteS24Le(float x, uint8_t* p) {
  const uint32_t v = TruncS24(x);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
}
inline void WriteS24Be(float x, uint8_t* p) {
  const uint32_t v = TruncS24(x);
  p[2] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[0] = uint8_t(v >> 16);
}
inline uint32_t TruncS32(float x) {
  return uint32_t(int32_t(Clamp(double(x) * 2147483648.0, -2147483648.0, 2147483647.0)));
}
inline void WriteS32Le(float x, uint8_t* p) {
  const uint32_t v = TruncS32(x);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void WriteS32Be(float x, uint8_t* p) {
  const uint32_t v = TruncS32(x);
  for (int i = 0; i < 4; ++i) p[3 - i] = uint8_t(v >> (8 * i));
}
inline void WriteF32(float x, uint8_t* p) { std::memcpy(p, &x, sizeof x); }
inline void WriteF64(float x, uint8_t* p) {
  const double v = x;
  std::memcpy(p, &v, sizeof v);
}

}  // namespace audio_scalar
