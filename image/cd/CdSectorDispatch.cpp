// Picks the kernel variant once from the processor record, under the suite's kernel cap.

#include "image/cd/CdSectorKernels.h"

#include <vector>

#include "platform/cpu/CpuInformation.h"
#include "platform/cpu/SimdCap.h"

namespace fenwix::image {
namespace {

std::vector<const TCdSectorKernels*> DetectVariants() {
  std::vector<const TCdSectorKernels*> variants{&kCdSectorKernelsPlain};
#if defined(FENWIX_CD_X86)
  const uint16_t sets = CpuInformation().instruction_sets;
  const ESimdCap cap = EnvironmentSimdCap().value_or(SIMD_CAP_AVX2);
  if ((sets & CPU_SSE2) && cap >= SIMD_CAP_SSE2) variants.push_back(&kCdSectorKernelsSse2);
  if ((sets & CPU_AVX2) && cap >= SIMD_CAP_AVX2) variants.push_back(&kCdSectorKernelsAvx2);
#endif
  return variants;
}

const std::vector<const TCdSectorKernels*>& Variants() {
  static const std::vector<const TCdSectorKernels*> variants = DetectVariants();
  return variants;
}

}  // namespace

std::span<const TCdSectorKernels* const> CdSectorKernelVariants() { return Variants(); }

const TCdSectorKernels& ActiveCdSectorKernels() {
  static const TCdSectorKernels& active = *Variants().back();
  return active;
}

}  // namespace fenwix::image
