/*
 * Allocates a block's bytes uninitialised; a negative size gives zero bytes.
 */
#include "mediaio/queues/AudioBuffer.h"

TAudioBuffer::TAudioBuffer(int32_t Size)
    : Buffer(std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(Size > 0 ? Size : 0))),
      BufferSize(Size > 0 ? Size : 0) {}
