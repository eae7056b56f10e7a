#pragma once
// The horizontal-pass results of the source lines one slice reads, in a ring of as many lines
// as a vertical filter has taps: each source line is filtered once, however many output lines
// read it. Lines come in rising order, and the taps of one filter are consecutive lines, so a
// ring slot is never needed twice at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "picture/scale/FilterBank.h"

class TResampleLineCache {
 public:
  // Room for `ringLines` lines of `values` 16-bit values, filtered from source lines of up to
  // `srcBytes` bytes that the loops may read `slack` bytes past. False when the memory is
  // not there.
  bool Reserve(int32_t ringLines, int32_t values, int32_t srcBytes, int32_t slack) {
    try {
      lines_.assign(size_t(ringLines) * size_t(values), 0);
      tags_.assign(size_t(ringLines), -1);
      pointers_.assign(size_t(ringLines), nullptr);
      source_.assign(size_t(srcBytes) + size_t(slack), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    slots_ = ringLines, values_ = values;
    return true;
  }

  // Forgets the lines held (the next plane).
  void Reset() { std::fill(tags_.begin(), tags_.end(), -1); }

  // The source line copied where the loops may read past its end.
  const uint8_t* Source(const uint8_t* row, int32_t bytes) {
    std::memcpy(source_.data(), row, size_t(bytes));
    return source_.data();
  }

  // The lines of descriptor d's taps (positions are line numbers), filtering those not held
  // with make(line, out).
  template <class F>
  const int16_t* const* Lines(const TFilterDescriptor& d, F&& make) {
    for (ptrdiff_t k = 0; k < d.max_tap; ++k) {
      const int32_t line = d.pos_weight[2 * k];
      const size_t slot = size_t(line % slots_);
      int16_t* out = lines_.data() + slot * size_t(values_);
      if (tags_[slot] != line) {
        make(line, out);
        tags_[slot] = line;
      }
      pointers_[size_t(k)] = out;
    }
    return pointers_.data();
  }

 private:
  std::vector<int16_t> lines_;
  std::vector<int32_t> tags_;
  std::vector<const int16_t*> pointers_;
  std::vector<uint8_t> source_;
  int32_t slots_ = 1, values_ = 0;
};
