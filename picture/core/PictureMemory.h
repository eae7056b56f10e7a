#pragma once
// The blocks picture planes live in: 64-byte aligned, so every line of a plane whose stride
// is a multiple of 16 starts at least 16-byte aligned. Internal to picture/core.

#include <cstddef>
#include <cstdint>

uint8_t* AllocPictureBlock(size_t bytes);
void FreePictureBlock(uint8_t* block);
