#pragma once
// A four-character code as log lines show it: printable bytes in double quotes (runs
// share one pair), others as "#$hh", then the code in hexadecimal:
// "RIFF" -> "\"RIFF\" (0x46464952)", 1 -> "#$01#$00#$00#$00 (0x00000001)".

#include <QString>
#include <cstdint>

// The four characters in file order, the first in the low byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

QString FourCCToText(uint32_t code);
