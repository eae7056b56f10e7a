#include "foundation/system/ByteHelpers.h"

#include <algorithm>

void SwapWordsInPlace(uint16_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) words[i] = ByteSwap16(words[i]);
}

void CopyByteSwapped16(const uint16_t* source, uint16_t* dest, size_t count) {
  for (size_t i = 0; i < count; ++i) dest[i] = ByteSwap16(source[i]);
}

bool IsZeroFilled(const void* buffer, size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  return std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; });
}
