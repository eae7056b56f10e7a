#pragma once
// Integer filter banks: per output sample of one direction, the source positions it reads
// and their weights, in groups of `filter_per_desc` filters (the lane count of the loop
// that reads the bank). Weights have `bits` fractional bits and add up to exactly one. The
// positions of one filter are consecutive samples (zero weights inside it are kept).

#include "picture/scale/QelKernelBase.h"

#include <cstdint>
#include <memory>

struct TFilterDescriptor {
  int32_t alloc_count;  // 32-bit entries in pos_weight: 2 x taps x filters
  int32_t n_filter;
  int32_t max_tap;
  // Per tap: n_filter positions, then n_filter weights. Unused taps are (0, 0).
  int32_t* pos_weight;

  int32_t Position(int32_t tap, int32_t filter) const { return pos_weight[tap * 2 * n_filter + filter]; }
  int32_t Weight(int32_t tap, int32_t filter) const { return pos_weight[tap * 2 * n_filter + n_filter + filter]; }
};

// Move-only: it owns its block.
struct TFilterBank {
  int32_t desc_count = 0;
  int32_t filter_per_desc = 0;
  int32_t filter_tap_count = 0;
  int32_t desc_tap_count = 0;
  int64_t alloc_size = 0;
  int32_t min_tap_count = 0, max_tap_count = 0, min_weight = 0, max_weight = 0;
  TFilterDescriptor* filters = nullptr;
  std::unique_ptr<uint8_t[]> block;
};

// Weights stay within this bound, so two products and their sum fit 32 bits in every loop.
inline constexpr int32_t FILTER_WEIGHT_LIMIT = 1 << 14;

bool AllocFilterBank(TFilterBank& bank, int32_t filters, int32_t taps, int32_t filter_per_desc, bool zero_fill);
void FreeFilterBank(TFilterBank& bank);
// src_first..src_last: source samples; positions are sample index x stride.
bool BuildFilterBank(int32_t src_first, int32_t src_last, int32_t dst_count, float scale, const TQelKernelBase& kernel,
                     int32_t stride, int32_t lanes, TFilterBank& bank, int32_t bits);
