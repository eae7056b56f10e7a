#pragma once
// The chroma merges of the YUV-to-4:2:0 converter as simple counted loops. Each variant's
// file includes them with its own compiler flags, which vectorise them; static keeps the
// copies apart.

#include <cstddef>
#include <cstdint>

static inline void AverageLinesImpl(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict dst,
                                    int32_t count) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    dst[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
  }
}

static inline void AveragePairsImpl(const uint8_t* __restrict src, uint8_t* __restrict dst, int32_t count) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    dst[i] = static_cast<uint8_t>((src[2 * i] + src[2 * i + 1]) >> 1);
  }
}

static inline void AverageBlocksImpl(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict dst,
                                     int32_t count) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    dst[i] = static_cast<uint8_t>((a[2 * i] + a[2 * i + 1] + b[2 * i] + b[2 * i + 1]) >> 2);
  }
}

static inline void PickBytesImpl(const uint8_t* __restrict src, int32_t first, uint8_t* __restrict dst, int32_t count) {
  src += first;
  for (ptrdiff_t i = 0; i < count; ++i) {
    dst[i] = src[2 * i];
  }
}

static inline void AverageQuadsImpl(const uint8_t* __restrict a, const uint8_t* __restrict b, int32_t first,
                                    uint8_t* __restrict dst, int32_t count) {
  a += first;
  b += first;
  for (ptrdiff_t i = 0; i < count; ++i) {
    dst[i] = static_cast<uint8_t>((a[4 * i] + b[4 * i]) >> 1);
  }
}

// A packed 4:2:2 line pair (luma at byte lumaByte of each two, U and V at the other bytes
// of each four) to two luma lines and its U and V lines, chroma averaged over the pair.
static inline void Packed422ToYuv420Impl(const uint8_t* s0, const uint8_t* s1, int32_t lumaByte, uint8_t* y0,
                                         uint8_t* y1, uint8_t* u, uint8_t* v, int32_t pairs) {
  PickBytesImpl(s0, lumaByte, y0, 2 * pairs);
  PickBytesImpl(s1, lumaByte, y1, 2 * pairs);
  AverageQuadsImpl(s0, s1, 1 - lumaByte, u, pairs);
  AverageQuadsImpl(s0, s1, 3 - lumaByte, v, pairs);
}
