#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/cpu/CpuInformation.h"

namespace {

uint32_t Word(const char* four) {
  uint32_t w;
  std::memcpy(&w, four, 4);
  return w;
}

// A processor made of recorded leaves; any leaf not listed answers zeros.
struct Dump {
  std::map<uint32_t, TCpuidRegs> leaves;
  bool affinity = true;
  uint64_t xcr0 = 7;  // x87, SSE and AVX state saved

  TCpuProbe Probe() const {
    TCpuProbe p;
    p.xcr0 = [this] { return xcr0; };
    p.cpuid = [this](uint32_t leaf, uint32_t, TCpuidRegs& r) {
      const auto it = leaves.find(leaf);
      r = it == leaves.end() ? TCpuidRegs{} : it->second;
      return true;
    };
    p.affinity = [this](uint64_t& process, uint64_t& system) {
      process = 3;
      system = 8;
      return affinity;
    };
    p.measure_frequency = false;
    return p;
  }
};

TEST(CpuInformation, IdentifiesRecordedProcessors) {
  // A Pentium M without brand string (family 6 model 9), leaf 2 as it reports it.
  Dump intel;
  intel.leaves[0] = {2, Word("Genu"), Word("ntel"), Word("ineI")};
  intel.leaves[1] = {0x695, 0, 0x180, 0x0783F9FF};
  intel.leaves[2] = {0x02B3B001, 0xF0, 0, 0x2C04307D};
  intel.leaves[0x80000000] = {0x80000000, 0, 0, 0};
  TCpuInformation i;
  GetCpuInfo(i, intel.Probe());
  EXPECT_TRUE(i.found);
  EXPECT_EQ(i.vendor, CPU_VENDOR_INTEL);
  EXPECT_EQ(i.vendor_name, QStringLiteral("Intel"));
  EXPECT_EQ(i.family, 6u);
  EXPECT_EQ(i.model, 9u);
  EXPECT_EQ(i.stepping, 5u);
  EXPECT_EQ(i.name, QStringLiteral("P6 (Model 9)"));
  EXPECT_EQ(i.instruction_sets, CPU_SSE | CPU_SSE2);
  EXPECT_TRUE(i.mmx);
  EXPECT_EQ(i.l1_data.size_kib, 32u);
  EXPECT_EQ(i.l1_instruction.size_kib, 32u);
  EXPECT_EQ(i.l2.size_kib, 2048u);
  EXPECT_EQ(i.l2.ways, 8u);
  EXPECT_EQ(i.process_processors, 3u);
  EXPECT_EQ(i.system_processors, 8u);
  EXPECT_TRUE(i.fdiv_sound);

  // An AMD with a brand string, extended leaves and two cores.
  Dump amd;
  amd.leaves[0] = {1, Word("Auth"), Word("cAMD"), Word("enti")};
  amd.leaves[1] = {0x642, 0, 0, 0x0183F9FF};
  amd.leaves[0x80000000] = {0x80000008, 0, 0, 0};
  amd.leaves[0x80000001] = {0x20F12, 0, 0, (1u << 29) | (1u << 20)};
  amd.leaves[0x80000002] = {Word("  AM"), Word("D At"), Word("hlon"), Word("(tm)")};
  amd.leaves[0x80000003] = {Word(" 64 "), Word("X2  "), 0, 0};
  amd.leaves[0x80000005] = {0, 0, 0x40020140, 0x40020140};
  amd.leaves[0x80000006] = {0, 0, 0x02008140, 0};
  amd.leaves[0x80000008] = {0, 0, 1, 0};
  GetCpuInfo(i, amd.Probe());
  EXPECT_EQ(i.vendor, CPU_VENDOR_AMD);
  EXPECT_EQ(i.name, QStringLiteral("AMD Athlon(tm) 64 X2"));
  EXPECT_EQ(i.family, 15u);
  EXPECT_EQ(i.ext_family, 0u);
  EXPECT_EQ(i.model, 1u);
  EXPECT_TRUE(i.x86_64);
  EXPECT_TRUE(i.no_execute);
  EXPECT_EQ(i.cores_per_package, 2u);
  EXPECT_EQ(i.l1_data.size_kib, 64u);
  EXPECT_EQ(i.l2.size_kib, 512u);

  Dump other;
  other.leaves[0] = {1, Word("Some"), Word("orXX"), Word("Vend")};
  other.affinity = false;
  GetCpuInfo(i, other.Probe());
  EXPECT_EQ(i.vendor, CPU_VENDOR_UNKNOWN);
  EXPECT_EQ(i.vendor_name, QStringLiteral("Unknown"));
  EXPECT_EQ(i.name, QStringLiteral("Unknown"));
  EXPECT_EQ(i.process_processors, 1u);
  EXPECT_EQ(i.system_processors, 1u);

  TCpuProbe none;
  GetCpuInfo(i, none);
  EXPECT_FALSE(i.found);
  EXPECT_EQ(i.family, 4u);
}

TEST(CpuInformation, FeatureBitsMapToTheInstructionSetWord) {
  const struct {
    uint32_t ecx, edx;
    uint16_t sets;
  } rows[] = {
      {0, 1u << 25, CPU_SSE},
      {0, 1u << 26, CPU_SSE2},
      {1u << 0, 0, CPU_SSE3},
      {1u << 9, 0, CPU_SSSE3},
      {1u << 19, 0, CPU_SSE41},
      {1u << 20, 0, CPU_SSE42},
      {1u << 28 | 1u << 27, 0, CPU_AVX},
      {1u << 25, 1u << 23, 0},
  };
  for (const auto& row : rows) {
    Dump d;
    d.leaves[0] = {1, Word("Genu"), Word("ntel"), Word("ineI")};
    d.leaves[1] = {0x906EA, 0, row.ecx, row.edx};
    TCpuInformation i;
    GetCpuInfo(i, d.Probe());
    EXPECT_EQ(i.instruction_sets, row.sets) << std::hex << row.ecx << " " << row.edx;
    EXPECT_EQ(i.aes, (row.ecx >> 25) & 1);
    EXPECT_EQ(i.mmx, (row.edx >> 23) & 1);
  }
}

TEST(CpuInformation, AvxOnlyWhereTheSystemSavesItsRegisters) {
  const struct {
    bool osxsave;
    uint64_t xcr0;
    uint16_t avx;
  } rows[] = {{true, 7, CPU_AVX | CPU_AVX2}, {true, 0xE7, CPU_AVX | CPU_AVX2}, {true, 3, 0}, {false, 7, 0}};
  for (const auto& row : rows) {
    Dump d;
    d.leaves[0] = {7, Word("Genu"), Word("ntel"), Word("ineI")};
    d.leaves[1] = {0x906EA, 0, 1u << 28 | (row.osxsave ? 1u << 27 : 0), 1u << 26};
    d.leaves[7] = {0, 1u << 5, 0, 0};
    d.xcr0 = row.xcr0;
    TCpuInformation i;
    GetCpuInfo(i, d.Probe());
    EXPECT_EQ(i.instruction_sets & (CPU_AVX | CPU_AVX2), row.avx) << row.osxsave << " " << row.xcr0;
    EXPECT_TRUE(i.instruction_sets & CPU_SSE2);
  }
}

TEST(CpuInformation, ThisMachine) {
  const TCpuInformation& i = CpuInformation();
#if defined(__x86_64__)
  EXPECT_TRUE(i.found);
  EXPECT_TRUE(i.instruction_sets & CPU_SSE2);  // every x86-64 processor has it
  EXPECT_EQ(bool(i.instruction_sets & CPU_SSE42), bool(__builtin_cpu_supports("sse4.2")));
  EXPECT_EQ(bool(i.instruction_sets & CPU_AVX2), bool(__builtin_cpu_supports("avx2")));
  EXPECT_GT(i.raw_mhz, 0u);
#endif
  EXPECT_GE(i.system_processors, i.process_processors);
}

TEST(CpuInformation, RoundFrequencySnapsToTheUsualValues) {
  const std::pair<int64_t, int64_t> rows[] = {{2394, 2390}, {1866, 1866}, {2010, 2020}, {1001, 1000},
                                              {2999, 3000}, {2533, 2533}, {-5, -5},     {0, 0}};
  for (const auto& [in, out] : rows) EXPECT_EQ(RoundFrequency(in), out) << in;
}

}  // namespace
