#pragma once
// Reads bits most significant first from a byte buffer; never past its end.

#include <cstdint>

class TBitReader {
 public:
  TBitReader() = default;
  TBitReader(const uint8_t* buffer, uint64_t size_in_bits) { BitReaderInit(buffer, size_in_bits); }
  void BitReaderInit(const uint8_t* buffer, uint64_t size_in_bits);

  bool Valid() const { return FBuffer != nullptr; }
  // Up to n (at most 32) bits; fewer at the end of the buffer, right-aligned.
  uint32_t GetBits(int n);
  // 0 at the end.
  uint32_t GetBit();
  uint64_t GetBitsCount() const { return FPos; }
  uint64_t BitsLeft() const { return FSize - FPos; }
  void SkipBit() { SkipBits(1); }
  // Clamped to the size.
  void SkipBits(uint64_t n);
  // 8 bits a byte while bits remain; answers the bytes written.
  uint64_t ReadBitBytes(uint8_t* destination, uint64_t count);

 private:
  const uint8_t* FBuffer = nullptr;
  uint64_t FSize = 0;
  uint64_t FPos = 0;
};
