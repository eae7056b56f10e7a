#pragma once
// One number for the processor's instruction-set level (0..11), read by the colour
// converters. Derived from the process's processor record, never from CPUID of its own.

#include <cstdint>

struct TCpuInformation;

enum : uint8_t {
  PLEVEL_NONE,
  PLEVEL_MMX,
  PLEVEL_3DNOW,
  PLEVEL_3DNOWEXT,
  PLEVEL_SSE,
  PLEVEL_SSE2,
  PLEVEL_SSE3,
  PLEVEL_SSSE3,
  PLEVEL_SSE4A,
  PLEVEL_SSE41,
  PLEVEL_SSE42,
  PLEVEL_AMD_XOP
};

uint8_t GetProcessorLevel(const TCpuInformation& info);
// The level of this process's processor.
uint8_t ProcessorLevel();
