// Picks the kernel variant once from the processor's features.

#include "image/cd/CdSectorKernels.h"

#include <vector>

namespace fenwix::image {
namespace {

std::vector<const TCdSectorKernels*> DetectVariants() {
  std::vector<const TCdSectorKernels*> variants{&kCdSectorKernelsPlain};
#if defined(FENWIX_CD_X86)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) variants.push_back(&kCdSectorKernelsSse2);
  if (__builtin_cpu_supports("avx2")) variants.push_back(&kCdSectorKernelsAvx2);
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
