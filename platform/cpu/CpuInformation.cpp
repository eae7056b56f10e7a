#include "platform/cpu/CpuInformation.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define FENWIX_CPU_X86 1
#endif

namespace {

uint32_t Bits(uint32_t v, int low, int count) { return (v >> low) & ((1u << count) - 1); }

void ReadSignature(TCpuInformation& info, uint32_t eax) {
  info.stepping = Bits(eax, 0, 4);
  info.model = Bits(eax, 4, 4);
  info.family = Bits(eax, 8, 4);
  info.ext_model = Bits(eax, 16, 4);
  info.ext_family = Bits(eax, 20, 8);
}

void ReadFeatures(TCpuInformation& info, const TCpuidRegs& r) {
  info.features_edx = r.edx;
  info.features_ecx = r.ecx;
  info.brand_index = Bits(r.ebx, 0, 8);
  info.cache_line = Bits(r.ebx, 8, 8) * 8;
  info.apic_id = Bits(r.ebx, 24, 8);
  const struct {
    uint32_t word;
    int bit;
    uint16_t set;
  } sets[] = {{r.edx, 25, CPU_SSE},   {r.edx, 26, CPU_SSE2},  {r.ecx, 0, CPU_SSE3}, {r.ecx, 9, CPU_SSSE3},
              {r.ecx, 19, CPU_SSE41}, {r.ecx, 20, CPU_SSE42}, {r.ecx, 28, CPU_AVX}};
  for (const auto& s : sets)
    if (Bits(s.word, s.bit, 1)) info.instruction_sets |= s.set;
  info.mmx = Bits(r.edx, 23, 1);
  info.aes = Bits(r.ecx, 25, 1);
  if (Bits(r.edx, 28, 1)) info.logical_per_package = std::max<uint32_t>(1, Bits(r.ebx, 16, 8));
}

TCpuVendor VendorOf(const char* id, QString& name) {
  const struct {
    const char* id;
    TCpuVendor vendor;
    const char* name;
  } vendors[] = {{"GenuineIntel", CPU_VENDOR_INTEL, "Intel"},
                 {"AuthenticAMD", CPU_VENDOR_AMD, "AMD"},
                 {"CyrixInstead", CPU_VENDOR_CYRIX, "Cyrix"},
                 {"CentaurHauls", CPU_VENDOR_VIA, "Via"},
                 {"GenuineTMx86", CPU_VENDOR_TRANSMETA, "Transmeta"}};
  for (const auto& v : vendors)
    if (std::strcmp(id, v.id) == 0) {
      name = QString::fromLatin1(v.name);
      return v.vendor;
    }
  name = QStringLiteral("Unknown");
  return CPU_VENDOR_UNKNOWN;
}

QString BrandString(const TCpuProbe& probe) {
  char text[49] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    TCpuidRegs r;
    probe.cpuid(0x80000002 + i, 0, r);
    const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
    std::memcpy(text + std::ptrdiff_t{16} * i, words, 16);
  }
  return QString::fromLatin1(text).trimmed();
}

void ReadAmdCaches(TCpuInformation& info, const TCpuProbe& probe, uint32_t max_ext) {
  TCpuidRegs r;
  if (max_ext >= 0x80000005 && probe.cpuid(0x80000005, 0, r)) {
    info.l1_data = {Bits(r.ecx, 24, 8), Bits(r.ecx, 16, 8), Bits(r.ecx, 0, 8)};
    info.l1_instruction = {Bits(r.edx, 24, 8), Bits(r.edx, 16, 8), Bits(r.edx, 0, 8)};
  }
  if (max_ext >= 0x80000006 && probe.cpuid(0x80000006, 0, r)) {
    info.l2 = {Bits(r.ecx, 16, 16), Bits(r.ecx, 12, 4), Bits(r.ecx, 0, 8)};
    info.l3 = {Bits(r.edx, 18, 14) * 512, Bits(r.edx, 12, 4), Bits(r.edx, 0, 8)};
  }
}

// Vendor-specific leaves: extended features, cores, caches and the name.
void ReadVendorLeaves(TCpuInformation& info, const TCpuProbe& probe, uint32_t max_leaf) {
  TCpuidRegs r;
  uint32_t max_ext = 0;
  if (probe.cpuid(0x80000000, 0, r) && r.eax >= 0x80000001 && r.eax <= 0x8000FFFF) max_ext = r.eax;
  if (max_ext >= 0x80000001 && probe.cpuid(0x80000001, 0, r)) {
    info.ext_features_edx = r.edx;
    info.ext_features_ecx = r.ecx;
    info.x86_64 = Bits(r.edx, 29, 1);
    info.no_execute = Bits(r.edx, 20, 1);
    if (info.vendor == CPU_VENDOR_AMD) ReadSignature(info, r.eax);
  }
  if (info.vendor == CPU_VENDOR_INTEL) {
    if (max_leaf >= 4 && probe.cpuid(4, 0, r)) info.cores_per_package = Bits(r.eax, 26, 6) + 1;
    ReadIntelCaches(info, probe, max_leaf);
  } else if (info.vendor == CPU_VENDOR_AMD) {
    if (max_ext >= 0x80000008 && probe.cpuid(0x80000008, 0, r)) info.cores_per_package = Bits(r.ecx, 0, 8) + 1;
    ReadAmdCaches(info, probe, max_ext);
  }
  if (info.vendor == CPU_VENDOR_UNKNOWN) return;
  info.name = max_ext >= 0x80000004 ? BrandString(probe) : QString();
  if (info.name.isEmpty()) info.name = CpuNameFromModel(info);
}

}  // namespace

TCpuProbe TCpuProbe::Hardware() {
  TCpuProbe probe;
  probe.cpuid = [](uint32_t leaf, uint32_t subleaf, TCpuidRegs& r) {
#ifdef FENWIX_CPU_X86
    if (static_cast<uint32_t>(__get_cpuid_max(leaf & 0x80000000, nullptr)) < leaf) return false;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return true;
#else
    (void)leaf, (void)subleaf, (void)r;
    return false;
#endif
  };
  probe.xcr0 = [] {
#ifdef FENWIX_CPU_X86
    uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t{high} << 32 | low;
#else
    return uint64_t{0};
#endif
  };
  probe.affinity = [](uint64_t& process, uint64_t& system) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    process = static_cast<uint64_t>(CPU_COUNT(&set));
    system = configured > 0 ? static_cast<uint64_t>(configured) : process;
    return true;
  };
  return probe;
}

void GetCpuInfo(TCpuInformation& info, const TCpuProbe& probe) {
  info = TCpuInformation();
  TCpuidRegs r;
  if (!probe.cpuid || !probe.cpuid(0, 0, r)) {
    info.family = 4;
    info.vendor_name = info.name = QStringLiteral("Unknown");
  } else {
    info.found = true;
    const uint32_t max_leaf = r.eax;
    char id[13] = {};
    std::memcpy(id, &r.ebx, 4);
    std::memcpy(id + 4, &r.edx, 4);
    std::memcpy(id + 8, &r.ecx, 4);
    info.vendor = VendorOf(id, info.vendor_name);
    if (max_leaf >= 1 && probe.cpuid(1, 0, r)) {
      ReadSignature(info, r.eax);
      ReadFeatures(info, r);
    }
    if (max_leaf >= 7 && probe.cpuid(7, 0, r) && Bits(r.ebx, 5, 1)) info.instruction_sets |= CPU_AVX2;
    // AVX instructions fault where the system does not save the YMM registers (XCR0 bits
    // 1 and 2), whatever the processor supports.
    const bool ymmSaved = Bits(info.features_ecx, 27, 1) && probe.xcr0 && (probe.xcr0() & 6) == 6;
    if (!ymmSaved) info.instruction_sets &= static_cast<uint16_t>(~(CPU_AVX | CPU_AVX2));
    ReadVendorLeaves(info, probe, max_leaf);
    if (info.vendor == CPU_VENDOR_UNKNOWN) info.name = QStringLiteral("Unknown");
  }

  // The Pentium's division flaw shows on this one value.
  volatile double x = 2658955.0;
  const volatile double pi = 3.14159265358979323846;
  info.fdiv_sound = x - (x / pi) * pi < 1;

  if (Bits(info.features_edx, 4, 1) && probe.measure_frequency) MeasureFrequency(info);
  uint64_t process = 0, system = 0;
  if (probe.affinity && probe.affinity(process, system) && process > 0 && system > 0) {
    info.process_processors = process;
    info.system_processors = system;
  }
}

const TCpuInformation& CpuInformation() {
  static const TCpuInformation info = [] {
    TCpuInformation i;
    GetCpuInfo(i);
    return i;
  }();
  return info;
}

bool CpuHasFxsave(const TCpuInformation& info) { return Bits(info.features_edx, 24, 1); }

uint64_t ReadTimeStampCounter() {
#ifdef FENWIX_CPU_X86
  return __rdtsc();
#else
  return 0;
#endif
}

int64_t RoundFrequency(int64_t mhz) {
  if (mhz < 0) return mhz;
  static constexpr int64_t steps[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};
  const int64_t r = mhz % 100;
  for (size_t i = 1; i < std::size(steps); ++i) {
    if (steps[i] <= r) continue;
    const int64_t lower = steps[i - 1], upper = steps[i];
    return mhz - r + (upper - r <= r - lower ? upper : lower);
  }
  return mhz;
}
