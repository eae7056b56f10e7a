#pragma once
// CRC tables for any width from 1 to 32 bits, normal or reflected bit order, updated
// four bytes at a time. The update applies no initial value, final XOR or reflection:
// callers pass the start register and read the result as it comes. In the normal order
// the register holds the CRC in its top bits, byte-reversed (see NormalRegister).

#include <array>
#include <cstddef>
#include <cstdint>

struct TCrcContext;
using TCrcUpdate = uint32_t (*)(const TCrcContext& ctx, const uint8_t* data, size_t length, uint32_t crc);

struct TCrcContext {
  bool valid = false;
  uint32_t width = 0;
  uint32_t polynomial = 0;  // in the bit order of the table
  bool reflected = false;
  TCrcUpdate update = nullptr;
  std::array<std::array<uint32_t, 256>, 4> tables{};
};

// False when the width is not 1..32 or the polynomial does not fit it. Building the
// parameters the context already holds does nothing. CRC-32C in reflected order runs
// on the processor's instruction where it has SSE4.2, without tables.
bool CrcTableInit(TCrcContext& ctx, uint32_t width, uint32_t polynomial, bool reflected);

// The rows of the standard catalogue; rows 27 and 28 are 64-bit and refused.
constexpr int kStandardCrcCount = 29;
bool InitStandardCrcTable(TCrcContext& ctx, int row, bool reflected);

inline uint32_t CrcUpdate(const TCrcContext& ctx, const uint8_t* data, size_t length, uint32_t crc) {
  return ctx.update(ctx, data, length, crc);
}

// A normal-order CRC value as the register holds it, and back.
inline uint32_t NormalRegister(uint32_t value, uint32_t width) { return __builtin_bswap32(value << (32 - width)); }
inline uint32_t NormalValue(uint32_t reg, uint32_t width) { return __builtin_bswap32(reg) >> (32 - width); }
