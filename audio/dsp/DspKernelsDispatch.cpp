// Picks the kernel variant from the audio kernel level.

#include <vector>

#include "audio/dsp/DspKernels.h"

namespace {

std::vector<const TDspKernels*> DetectVariants() {
  std::vector<const TDspKernels*> variants{&kDspKernelsPlain};
#if defined(FENWIX_DSP_X86)
  const TAudioKernelLevel host = HostAudioKernelLevel();
  if (host >= AKL_SSE2) variants.push_back(&kDspKernelsSse2);
  if (host >= AKL_AVX2) variants.push_back(&kDspKernelsAvx2);
#endif
  return variants;
}

const std::vector<const TDspKernels*>& Variants() {
  static const std::vector<const TDspKernels*> variants = DetectVariants();
  return variants;
}

}  // namespace

std::span<const TDspKernels* const> DspKernelVariants() { return Variants(); }

const TDspKernels& ActiveDspKernels() {
  const TAudioKernelLevel level = AudioKernelLevel();
  const TDspKernels* active = Variants().front();
  for (const TDspKernels* k : Variants())
    if (k->Level <= level) active = k;
  return *active;
}
