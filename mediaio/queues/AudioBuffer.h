#pragma once
// One queued block of converted audio and how much of it was handed out.

#include <cstdint>
#include <memory>

class TAudioBuffer {
 public:
  explicit TAudioBuffer(int32_t Size);

  std::unique_ptr<uint8_t[]> Buffer;
  int32_t BufferSize;     // bytes in the block
  int32_t BuffStart = 0;  // bytes already handed out
};
