// The level the kernels bind to comes from the processor record, and the host's level is
// what the compiler's own processor check says.
#include <gtest/gtest.h>

#include <cstdlib>

#include "picture/simd/LinePrimitives.h"
#include "picture/simd/ProcessorLevel.h"
#include "platform/cpu/CpuInformation.h"
#include "tests/support/ChildProcess.h"

namespace {

TEST(SimdLevelTest, LevelFollowsTheRecordsInstructionSets) {
  const struct {
    uint16_t sets;
    bool avx512;
    ESimdLevel want;
  } cases[] = {
      {CPU_SSE | CPU_SSE2, false, SIMD_PLAIN},
      {CPU_SSE2 | CPU_SSE3 | CPU_SSSE3, false, SIMD_PLAIN},
      {CPU_SSE2 | CPU_SSSE3 | CPU_SSE41, false, SIMD_SSE41},
      {CPU_SSE2 | CPU_SSE41 | CPU_SSE42 | CPU_AVX, false, SIMD_SSE41},
      {CPU_SSE2 | CPU_SSE41 | CPU_AVX | CPU_AVX2, false, SIMD_AVX2},
      {CPU_SSE2 | CPU_SSE41 | CPU_AVX | CPU_AVX2, true, SIMD_AVX512},
      // The AVX-512 kernels fall back on AVX2 ones, so AVX-512 alone raises nothing.
      {CPU_SSE2 | CPU_SSE41 | CPU_AVX, true, SIMD_SSE41},
  };
  // Each row is a record with only its instruction sets filled in, plus a separate AVX-512 flag.
  // SSE3 and SSSE3 leave the level plain, and AVX without AVX2 stays at SIMD_SSE41.
  for (const auto& c : cases) {
    TCpuInformation info;
    info.instruction_sets = c.sets;
    EXPECT_EQ(SimdLevelOf(info, c.avx512), c.want) << std::hex << c.sets << " " << c.avx512;
  }
}

TEST(SimdLevelTest, HostLevelAgreesWithTheCompilersCheck) {
  // Both sets are needed for SIMD_AVX512; a processor with avx512f alone is expected at SIMD_AVX2.
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  const ESimdLevel want = __builtin_cpu_supports("avx2")     ? (avx512 ? SIMD_AVX512 : SIMD_AVX2)
                          : __builtin_cpu_supports("sse4.1") ? SIMD_SSE41
                                                             : SIMD_PLAIN;
  EXPECT_EQ(HostSimdLevel(), want);
  // Not an equality, because a cap in this process's environment may hold the bound level below
  // the host's.
  EXPECT_LE(SimdLevel(), HostSimdLevel());
  // The bound table is that of the bound level; once bound, the cap no longer moves it.
  EXPECT_EQ(&LinePrimitives(), LinePrimitivesAt(SimdLevel()));
  // Has to follow the calls above, which bind the level. In a process that has not bound yet the
  // cap is accepted, as simd_level_bound expects.
  EXPECT_FALSE(CapSimdLevel(SIMD_PLAIN));
  EXPECT_EQ(LinePrimitivesAt(static_cast<ESimdLevel>(HostSimdLevel() + 1)), nullptr);
}

// A fresh process, capped by the environment or by the call, binds that level's table.
FENWIX_CHILD_ROLE(simd_level_bound) {
  // args holds a level name and how the cap arrives: "call" sets it here, before the first
  // SimdLevel() binds, and "env" leaves it to the inherited variable. Exit code 2 means the cap
  // was refused, 1 a wrong level or table.
  if (args.at(1) == "call" && !CapSimdLevel(*SimdLevelFromName(args.at(0)))) return 2;
  // A cap only lowers: asking for AVX2 on an SSE4.1 host still expects SIMD_SSE41.
  const ESimdLevel want = std::min(*SimdLevelFromName(args.at(0)), HostSimdLevel());
  return SimdLevel() == want && &LinePrimitives() == LinePrimitivesAt(want) ? 0 : 1;
}

TEST(SimdLevelTest, CapFromTheEnvironmentOrTheCall) {
  SimdLevel();  // this process's level stays as it is
  setenv("FENWIX_SIMD_LEVEL", "plain", 1);
  // Has to start while the variable is set, since a child takes its environment at the start; the
  // waiting can come later.
  auto byEnvironment = fenwix::test::StartChild("simd_level_bound", {"plain", "env"});
  setenv("FENWIX_SIMD_LEVEL", "no-such-level", 1);  // ignored
  // The highest name makes the child expect the host's own level, which is what an ignored cap
  // leaves.
  auto byBadName = fenwix::test::StartChild("simd_level_bound", {"avx512bw", "env"});
  unsetenv("FENWIX_SIMD_LEVEL");
  EXPECT_EQ(byEnvironment.Wait(), 0);
  EXPECT_EQ(byBadName.Wait(), 0);
  EXPECT_EQ(fenwix::test::StartChild("simd_level_bound", {"sse4.1", "call"}).Wait(), 0);
}

TEST(SimdLevelTest, NamesRoundTrip) {
  for (ESimdLevel l : {SIMD_PLAIN, SIMD_SSE41, SIMD_AVX2, SIMD_AVX512})
    EXPECT_EQ(SimdLevelFromName(SimdLevelName(l)), l);
  // Lookup does not fold case.
  EXPECT_EQ(SimdLevelFromName("AVX2"), std::nullopt);
}

// Leaf 1 EDX/ECX and leaf 0x80000001 EDX/ECX bits of a fake record.
TCpuInformation Record(TCpuVendor vendor, std::initializer_list<int> edx, std::initializer_list<int> ecx = {},
                       std::initializer_list<int> xedx = {}, std::initializer_list<int> xecx = {}) {
  TCpuInformation info;
  info.found = true;
  info.vendor = vendor;
  // The shift is unsigned because bit 31 is among those used; {23, 25} gives 0x02800000.
  for (int b : edx) info.features_edx |= 1u << b;
  for (int b : ecx) info.features_ecx |= 1u << b;
  for (int b : xedx) info.ext_features_edx |= 1u << b;
  for (int b : xecx) info.ext_features_ecx |= 1u << b;
  return info;
}

// A later test overrides an earlier one, so the record with both SSE4.1 and SSE4A bits ends at
// PLEVEL_SSE4A. Which bits count depends on the vendor: the Via rows carry bit 31 in leaf 1, the
// AMD rows in the extended leaf, and the Intel row ignores it there.
TEST(ProcessorLevelTest, LastPassingTestOfTheVendorDecides) {
  const struct {
    const char* what;
    TCpuInformation info;
    uint8_t want;
  } cases[] = {
      {"AMD MMX, 3DNow!, ext 3DNow!, SSE", Record(CPU_VENDOR_AMD, {23, 25}, {}, {31, 30}), PLEVEL_SSE},
      {"AMD MMX, 3DNow!", Record(CPU_VENDOR_AMD, {23}, {}, {31}), PLEVEL_3DNOW},
      {"AMD Zen: SSE4A above SSE4.1", Record(CPU_VENDOR_AMD, {23, 25, 26}, {0, 9, 19, 20}, {}, {6}), PLEVEL_SSE4A},
      {"AMD with bit 11", Record(CPU_VENDOR_AMD, {23, 25, 26}, {0}, {}, {6, 11}), PLEVEL_AMD_XOP},
      {"Intel SSE4.2", Record(CPU_VENDOR_INTEL, {23, 25, 26}, {0, 9, 19, 20}), PLEVEL_SSE42},
      {"Intel SSSE3", Record(CPU_VENDOR_INTEL, {23, 25, 26}, {0, 9}), PLEVEL_SSSE3},
      {"Intel ignores 3DNow! bits", Record(CPU_VENDOR_INTEL, {23}, {}, {31}), PLEVEL_MMX},
      {"Cyrix", Record(CPU_VENDOR_CYRIX, {23, 25, 26}), PLEVEL_NONE},
      {"Via", Record(CPU_VENDOR_VIA, {23, 31}), PLEVEL_3DNOW},
      {"Via SSE", Record(CPU_VENDOR_VIA, {23, 31, 25}), PLEVEL_SSE},
      {"Transmeta", Record(CPU_VENDOR_TRANSMETA, {23, 25, 26}), PLEVEL_MMX},
      {"unknown vendor", Record(CPU_VENDOR_UNKNOWN, {23, 25, 26}, {0, 9, 19}), PLEVEL_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(GetProcessorLevel(c.info), c.want) << c.what;
  // The same bits would give PLEVEL_MMX; a record not marked found gives PLEVEL_NONE whatever it
  // holds.
  TCpuInformation none = Record(CPU_VENDOR_INTEL, {23});
  none.found = false;
  EXPECT_EQ(GetProcessorLevel(none), PLEVEL_NONE);
}

}  // namespace
