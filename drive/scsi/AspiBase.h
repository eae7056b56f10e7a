#pragma once
// Shared low-level pieces of every command builder, parser and transport: the
// big-endian field helpers, the CDB length rule and the aligned buffer record.

#include <cstdint>

// MMC multi-byte fields are big-endian. No bounds checks: the caller owns the buffer.
void WriteBigEndianLongWord(uint8_t* p, uint32_t value);
void WriteBigEndian24(uint8_t* p, uint32_t value);
void WriteBigEndianWord(uint8_t* p, uint16_t value);
uint16_t ReadBigEndianWord(const uint8_t* p);
uint32_t ReadBigEndian24(const uint8_t* p);
uint32_t ReadBigEndianLongWord(const uint8_t* p);

// CDB length from the operation code (SPC group codes); 0 for the refused groups
// 0x60-0x7F, which no transport sends.
int CdbLengthForOpcode(uint8_t opcode);

// An aligned transfer buffer (the ASPI buffer record's shape).
struct TAspi32buff {
  uint8_t* AB_BufPointer = nullptr;  // the usable, aligned buffer
  uint32_t AB_BufLen = 0;
  uint32_t AB_ZeroFill = 0;     // clear after allocation
  void* AB_Reserved = nullptr;  // the raw block when aligned by hand, else null
};
