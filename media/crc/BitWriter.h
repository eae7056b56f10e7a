#pragma once
// Writes bits most significant first into a byte buffer, keeping the other bits of
// the bytes it touches; stops at the buffer's end.

#include <cstdint>

class TBitWriter {
 public:
  TBitWriter() = default;
  TBitWriter(uint8_t* buffer, uint64_t size_in_bits) { BitWriterInit(buffer, size_in_bits); }
  void BitWriterInit(uint8_t* buffer, uint64_t size_in_bits);

  bool Valid() const { return FBuffer != nullptr; }
  // The n (at most 32) low bits of value.
  void PutBits(uint32_t value, int n);
  uint64_t GetBitsCount() const { return FPos; }
  // Moves to a bit position, clamped to the size.
  void SetBitsCount(uint64_t pos) { FPos = pos < FSize ? pos : FSize; }

 private:
  uint8_t* FBuffer = nullptr;
  uint64_t FSize = 0;
  uint64_t FPos = 0;
};
