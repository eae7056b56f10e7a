#pragma once
// Byte order and alignment arithmetic, and small byte-block tests. The drive layer
// and the image builder use these on command blocks, sectors and on-disc fields.

#include <cstddef>
#include <cstdint>
#include <cstring>

// (value + alignment - 1) rounded down to a multiple of alignment (a power of two).
constexpr uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// The same on 64 bits. The alignment comes first.
constexpr int64_t AlignUp64(int64_t alignment, int64_t value) {
  const uint64_t mask = ~(static_cast<uint64_t>(alignment) - 1);
  return static_cast<int64_t>((static_cast<uint64_t>(value) + static_cast<uint64_t>(alignment) - 1) & mask);
}

constexpr uint32_t ByteSwap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

constexpr int32_t ByteSwapInt32(int32_t v) { return static_cast<int32_t>(ByteSwap32(static_cast<uint32_t>(v))); }

constexpr uint16_t ByteSwap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// Swaps the bytes of each of count 16-bit words in place.
void SwapWordsInPlace(uint16_t* words, size_t count);

// Copies count 16-bit words from source to dest, swapping the bytes of each.
void CopyByteSwapped16(const uint16_t* source, uint16_t* dest, size_t count);

// True when the length bytes of a and b are equal (true for length 0).
inline bool SameBytes(const void* a, const void* b, size_t length) {
  return length == 0 || std::memcmp(a, b, length) == 0;
}

// True when all length bytes are 0 (true for length 0).
bool IsZeroFilled(const void* buffer, size_t length);

// low <= v < high, unsigned.
constexpr bool IsInHalfOpenRange(uint32_t v, uint32_t low, uint32_t high) { return low <= v && v < high; }
