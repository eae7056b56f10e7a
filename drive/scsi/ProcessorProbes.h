#pragma once
// The processor facts the writing engine reports, read once from uname(2).

#include <cstdint>

// Windows architecture numbers: 9 x86-64, 6 IA-64, 0 x86 or unknown.
uint16_t GetNativeProcessorArchitecture();
bool IsIA64System();
bool IsX64System();
// A native build never runs under a 32-bit emulation layer.
bool IsWow64();
