/*
 * Reduces a processor record's feature bits to one level number. The vendor selects a list of bit
 * tests, the list is walked in order, and ProcessorLevel keeps the result for the process.
 */
#include "picture/simd/ProcessorLevel.h"

#include "platform/cpu/CpuInformation.h"

namespace {

bool Bit(uint32_t word, int bit) { return (word >> bit) & 1; }

struct TLevelTest {
  // Refers into the caller's record, so a test list must not outlive it.
  const uint32_t& word;
  int bit;
  uint8_t level;
};

// The last passing test decides.
template <size_t N>
uint8_t LastPassing(const TLevelTest (&tests)[N]) {
  // A failed test does not end the walk: an Intel record with only edx bit 23 and ecx bit 0 set
  // still yields PLEVEL_SSE3. The lists must therefore stay in rising order of level, or a lower
  // one would overwrite a higher.
  uint8_t level = PLEVEL_NONE;
  for (const auto& t : tests)
    if (Bit(t.word, t.bit)) level = t.level;
  return level;
}

}  // namespace

uint8_t GetProcessorLevel(const TCpuInformation& info) {
  // A record that was not found is given the lowest level before its vendor is looked at.
  if (!info.found) return PLEVEL_NONE;
  // Leaves the processor lacks were left zero in the record.
  const uint32_t &edx = info.features_edx, &ecx = info.features_ecx;
  const uint32_t &xedx = info.ext_features_edx, &xecx = info.ext_features_ecx;
  switch (info.vendor) {
    case CPU_VENDOR_INTEL: {
      const TLevelTest tests[] = {{edx, 23, PLEVEL_MMX},  {edx, 25, PLEVEL_SSE},  {edx, 26, PLEVEL_SSE2},
                                  {ecx, 0, PLEVEL_SSE3},  {ecx, 9, PLEVEL_SSSE3}, {ecx, 19, PLEVEL_SSE41},
                                  {ecx, 20, PLEVEL_SSE42}};
      return LastPassing(tests);
    }
    case CPU_VENDOR_AMD: {
      const TLevelTest tests[] = {{edx, 23, PLEVEL_MMX},   {xedx, 31, PLEVEL_3DNOW},  {xedx, 30, PLEVEL_3DNOWEXT},
                                  {edx, 25, PLEVEL_SSE},   {edx, 26, PLEVEL_SSE2},    {ecx, 0, PLEVEL_SSE3},
                                  {xecx, 6, PLEVEL_SSE4A}, {xecx, 11, PLEVEL_AMD_XOP}};
      return LastPassing(tests);
    }
    case CPU_VENDOR_VIA: {
      const TLevelTest tests[] = {{edx, 23, PLEVEL_MMX}, {edx, 31, PLEVEL_3DNOW}, {edx, 25, PLEVEL_SSE}};
      return LastPassing(tests);
    }
    case CPU_VENDOR_TRANSMETA: {
      const TLevelTest tests[] = {{edx, 23, PLEVEL_MMX}};
      return LastPassing(tests);
    }
    default: return PLEVEL_NONE;  // Cyrix and unknown vendors
  }
}

uint8_t ProcessorLevel() {
  static const uint8_t level = GetProcessorLevel(CpuInformation());
  return level;
}
