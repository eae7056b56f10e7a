#pragma once
// Sample storage on 32-byte boundaries, so vector kernels may use aligned loads on
// channel starts. Growing keeps the contents and zeroes the new bytes, so a channel
// that nothing wrote reads as silence rather than stale heap.

#include <cstddef>
#include <cstdint>
#include <memory>

class TAlignedBuffer {
 public:
  static constexpr std::size_t kAlignment = 32;

  uint8_t* data() const { return FData.get(); }
  std::size_t size() const { return FSize; }
  // Keeps min(old, bytes) bytes; 0 releases the storage.
  void Resize(std::size_t bytes);
  void Release() { Resize(0); }

 private:
  struct TFree {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], TFree> FData;
  std::size_t FSize = 0;
};
