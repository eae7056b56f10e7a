// Intel's cache descriptors of CPUID leaf 2, and the deterministic cache leaf 4 that
// descriptor 0xFF refers to. TLB descriptors are not caches and are passed over.
#include <iterator>

#include "platform/cpu/CpuInformation.h"

namespace {

enum TCacheKind : uint8_t { L1I, L1D, L2, L3 };

struct TCacheDescriptor {
  uint8_t code;
  TCacheKind kind;
  uint32_t size_kib, ways, line;
};

// As the Intel SDM's table of CPUID leaf 2 descriptors gives them.
constexpr TCacheDescriptor kDescriptors[] = {
    {0x06, L1I, 8, 4, 32},     {0x08, L1I, 16, 4, 32},    {0x09, L1I, 32, 4, 64},    {0x0A, L1D, 8, 2, 32},
    {0x0C, L1D, 16, 4, 32},    {0x0D, L1D, 16, 4, 64},    {0x0E, L1D, 24, 6, 64},    {0x1D, L2, 128, 2, 64},
    {0x21, L2, 256, 8, 64},    {0x22, L3, 512, 4, 64},    {0x23, L3, 1024, 8, 64},   {0x24, L2, 1024, 16, 64},
    {0x25, L3, 2048, 8, 64},   {0x29, L3, 4096, 8, 64},   {0x2C, L1D, 32, 8, 64},    {0x30, L1I, 32, 8, 64},
    {0x41, L2, 128, 4, 32},    {0x42, L2, 256, 4, 32},    {0x43, L2, 512, 4, 32},    {0x44, L2, 1024, 4, 32},
    {0x45, L2, 2048, 4, 32},   {0x46, L3, 4096, 4, 64},   {0x47, L3, 8192, 8, 64},   {0x48, L2, 3072, 12, 64},
    {0x49, L2, 4096, 16, 64},  {0x4A, L3, 6144, 12, 64},  {0x4B, L3, 8192, 16, 64},  {0x4C, L3, 12288, 12, 64},
    {0x4D, L3, 16384, 16, 64}, {0x4E, L2, 6144, 24, 64},  {0x60, L1D, 16, 8, 64},    {0x66, L1D, 8, 4, 64},
    {0x67, L1D, 16, 4, 64},    {0x68, L1D, 32, 4, 64},    {0x78, L2, 1024, 4, 64},   {0x79, L2, 128, 8, 64},
    {0x7A, L2, 256, 8, 64},    {0x7B, L2, 512, 8, 64},    {0x7C, L2, 1024, 8, 64},   {0x7D, L2, 2048, 8, 64},
    {0x7F, L2, 512, 2, 64},    {0x80, L2, 512, 8, 64},    {0x82, L2, 256, 8, 32},    {0x83, L2, 512, 8, 32},
    {0x84, L2, 1024, 8, 32},   {0x85, L2, 2048, 8, 32},   {0x86, L2, 512, 4, 64},    {0x87, L2, 1024, 8, 64},
    {0xD0, L3, 512, 4, 64},    {0xD1, L3, 1024, 4, 64},   {0xD2, L3, 2048, 4, 64},   {0xD6, L3, 1024, 8, 64},
    {0xD7, L3, 2048, 8, 64},   {0xD8, L3, 4096, 8, 64},   {0xDC, L3, 1536, 12, 64},  {0xDD, L3, 3072, 12, 64},
    {0xDE, L3, 6144, 12, 64},  {0xE2, L3, 2048, 16, 64},  {0xE3, L3, 4096, 16, 64},  {0xE4, L3, 8192, 16, 64},
    {0xEA, L3, 12288, 24, 64}, {0xEB, L3, 18432, 24, 64}, {0xEC, L3, 24576, 24, 64},
};

TCpuCache& Slot(TCpuInformation& info, TCacheKind kind) {
  switch (kind) {
    case L1I: return info.l1_instruction;
    case L1D: return info.l1_data;
    case L2: return info.l2;
    case L3: break;
  }
  return info.l3;
}

void ReadDeterministicCaches(TCpuInformation& info, const TCpuProbe& probe) {
  for (uint32_t sub = 0; sub < 16; ++sub) {
    TCpuidRegs r;
    if (!probe.cpuid(4, sub, r)) return;
    const uint32_t type = r.eax & 0x1F, level = (r.eax >> 5) & 7;
    if (type == 0) return;
    const uint32_t ways = (r.ebx >> 22) + 1, partitions = ((r.ebx >> 12) & 0x3FF) + 1;
    const uint32_t line = (r.ebx & 0xFFF) + 1, sets = r.ecx + 1;
    const TCpuCache cache{static_cast<uint32_t>(uint64_t{ways} * partitions * line * sets / 1024), ways, line};
    if (level == 1 && type == 1) info.l1_data = cache;
    if (level == 1 && type == 2) info.l1_instruction = cache;
    if (level == 2) info.l2 = cache;
    if (level == 3) info.l3 = cache;
  }
}

}  // namespace

void ReadIntelCaches(TCpuInformation& info, const TCpuProbe& probe, uint32_t max_leaf) {
  if (max_leaf < 2) return;
  TCpuidRegs r;
  if (!probe.cpuid(2, 0, r)) return;
  bool deterministic = false;
  const uint32_t words[4] = {r.eax & 0xFFFFFF00u, r.ebx, r.ecx, r.edx};
  for (uint32_t word : words) {
    if (word & 0x80000000u) continue;  // no descriptors in this register
    for (int b = 0; b < 4; ++b) {
      const uint8_t code = static_cast<uint8_t>(word >> (8 * b));
      if (code == 0xFF) deterministic = true;
      for (const TCacheDescriptor& d : kDescriptors)
        if (d.code == code) Slot(info, d.kind) = {d.size_kib, d.ways, d.line};
    }
  }
  if (deterministic && max_leaf >= 4) ReadDeterministicCaches(info, probe);
}
