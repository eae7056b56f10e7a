#pragma once
// The processor record: filled once per process, then only read. Kernels choose their
// plain or vector variants from its instruction-set word.

#include <QString>
#include <cstdint>
#include <functional>

enum TCpuVendor : uint8_t {
  CPU_VENDOR_UNKNOWN,
  CPU_VENDOR_INTEL,
  CPU_VENDOR_CYRIX,
  CPU_VENDOR_AMD,
  CPU_VENDOR_TRANSMETA,
  CPU_VENDOR_VIA
};

// Bits of TCpuInformation::instruction_sets.
enum : uint16_t {
  CPU_SSE = 0x1,
  CPU_SSE2 = 0x2,
  CPU_SSE3 = 0x4,
  CPU_SSSE3 = 0x8,
  CPU_SSE41 = 0x10,
  CPU_SSE42 = 0x20,
  CPU_AVX = 0x100,
  CPU_AVX2 = 0x200,
};

struct TCpuCache {
  uint32_t size_kib = 0;
  uint32_t ways = 0;
  uint32_t line_size = 0;
};

struct TCpuInformation {
  bool found = false;  // CPUID available
  TCpuVendor vendor = CPU_VENDOR_UNKNOWN;
  QString vendor_name;
  uint32_t family = 0, model = 0, stepping = 0, ext_family = 0, ext_model = 0;
  QString name;
  uint32_t features_edx = 0, features_ecx = 0, brand_index = 0, cache_line = 0, apic_id = 0;
  uint32_t ext_features_edx = 0, ext_features_ecx = 0;
  uint16_t instruction_sets = 0;
  bool mmx = false, aes = false, x86_64 = false, no_execute = false;
  uint32_t logical_per_package = 1, cores_per_package = 1;
  TCpuCache l1_instruction, l1_data, l2, l3;
  bool fdiv_sound = false;
  uint64_t raw_mhz = 0, normalised_mhz = 0, cycles = 0, microseconds = 0;
  uint64_t process_processors = 1, system_processors = 1;
};

struct TCpuidRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Where GetCpuInfo reads from; tests feed recorded leaf dumps.
struct TCpuProbe {
  // False when the processor has no CPUID.
  std::function<bool(uint32_t leaf, uint32_t subleaf, TCpuidRegs& regs)> cpuid;
  // Processors of the process and of the system; false when they cannot be read.
  std::function<bool(uint64_t& process, uint64_t& system)> affinity;
  // Extended control register 0 (which register states the system saves); asked only
  // when CPUID says the system allows XGETBV.
  std::function<uint64_t()> xcr0;
  bool measure_frequency = true;
  static TCpuProbe Hardware();
};

void GetCpuInfo(TCpuInformation& info, const TCpuProbe& probe = TCpuProbe::Hardware());
// The process's record, filled on first use.
const TCpuInformation& CpuInformation();

bool CpuHasFxsave(const TCpuInformation& info);
uint64_t ReadTimeStampCounter();
// Snaps a clock in MHz to the usual values (2394 -> 2390, 2010 -> 2020).
int64_t RoundFrequency(int64_t mhz);

// Parts of GetCpuInfo, apart for their tables.
QString CpuNameFromModel(const TCpuInformation& info);
void ReadIntelCaches(TCpuInformation& info, const TCpuProbe& probe, uint32_t max_leaf);
void MeasureFrequency(TCpuInformation& info);
