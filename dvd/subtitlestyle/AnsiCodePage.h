#pragma once
// The code page that 8-bit subtitle text without a byte-order mark is read in. Linux has
// no system ANSI code page, so it is a process setting; Windows-1252 until set.

#include <cstdint>

uint32_t SubtitleAnsiCodePage();
void SetSubtitleAnsiCodePage(uint32_t CodePage);
