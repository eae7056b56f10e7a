/*
 * Keeps one bit position and sends the bit reads through GetBits, which stops at the size in bits.
 */
#include "media/crc/BitReader.h"

void TBitReader::BitReaderInit(const uint8_t* buffer, uint64_t size_in_bits) {
  FBuffer = buffer;
  FSize = buffer ? size_in_bits : 0;
  FPos = 0;
}

uint32_t TBitReader::GetBits(int n) {
  if (n > 32) n = 32;
  uint32_t value = 0;
  // Position 10 is in byte 1, shifted right by 5.
  for (; n > 0 && FPos < FSize; --n, ++FPos) value = (value << 1) | ((FBuffer[FPos >> 3] >> (7 - (FPos & 7))) & 1);
  return value;
}

uint32_t TBitReader::GetBit() { return GetBits(1); }

// Compared with the bits left, as FPos + n could overflow.
void TBitReader::SkipBits(uint64_t n) { FPos = n < FSize - FPos ? FPos + n : FSize; }

uint64_t TBitReader::ReadBitBytes(uint8_t* destination, uint64_t count) {
  uint64_t done = 0;
  for (; done < count && FPos < FSize; ++done) destination[done] = static_cast<uint8_t>(GetBits(8));
  return done;
}
