/*
 * Writes a value one bit at a time, highest of the n bits first, setting or clearing just that
 * bit.
 */
#include "media/crc/BitWriter.h"

void TBitWriter::BitWriterInit(uint8_t* buffer, uint64_t size_in_bits) {
  FBuffer = buffer;
  // A null buffer gets size 0, so nothing is written.
  FSize = buffer ? size_in_bits : 0;
  FPos = 0;
}

void TBitWriter::PutBits(uint32_t value, int n) {
  if (n > 32) n = 32;
  for (int bit = n - 1; bit >= 0 && FPos < FSize; --bit, ++FPos) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (FPos & 7));
    if ((value >> bit) & 1)
      FBuffer[FPos >> 3] |= mask;
    else
      FBuffer[FPos >> 3] &= static_cast<uint8_t>(~mask);
  }
}
