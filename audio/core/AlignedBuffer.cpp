/*
 * Resizes aligned storage by filling a fresh zero-padded block before the old one goes, so a
 * failed allocation leaves the contents intact.
 */
#include "audio/core/AlignedBuffer.h"

#include <cstring>
#include <new>

// Aligned new[] must be paired with the delete[] that takes the same alignment.
void TAlignedBuffer::TFree::operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }

void TAlignedBuffer::Resize(std::size_t bytes) {
  if (bytes == FSize) return;
  if (bytes == 0) {
    FData.reset();
    FSize = 0;
    return;
  }
  std::unique_ptr<uint8_t[], TFree> fresh(static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t{kAlignment})));
  const std::size_t kept = bytes < FSize ? bytes : FSize;
  if (kept) std::memcpy(fresh.get(), FData.get(), kept);
  std::memset(fresh.get() + kept, 0, bytes - kept);
  FData = std::move(fresh);
  FSize = bytes;
}
