/*
 * Gets and releases plane blocks through posix_memalign and free, with nullptr when allocation
 * fails.
 */
#include "picture/core/PictureMemory.h"

#include <cstdlib>

uint8_t* AllocPictureBlock(size_t bytes) {
  void* block = nullptr;
  return posix_memalign(&block, 64, bytes) == 0 ? static_cast<uint8_t*>(block) : nullptr;
}

void FreePictureBlock(uint8_t* block) { std::free(block); }
