#include "drive/scsi/AspiBase.h"

void WriteBigEndianLongWord(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

void WriteBigEndian24(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 16);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value);
}

void WriteBigEndianWord(uint8_t* p, uint16_t value) {
  p[0] = uint8_t(value >> 8);
  p[1] = uint8_t(value);
}

uint16_t ReadBigEndianWord(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

uint32_t ReadBigEndian24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

uint32_t ReadBigEndianLongWord(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

int CdbLengthForOpcode(uint8_t opcode) {
  if (opcode < 0x20) return 6;
  if (opcode < 0x60) return 10;
  if (opcode < 0x80) return 0;
  if (opcode < 0xA0) return 16;
  return 12;
}
