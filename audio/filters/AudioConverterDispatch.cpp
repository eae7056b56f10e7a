// Picks the converter's kernel variant from the audio kernel level.

#include "audio/filters/AudioConverterKernels.h"

namespace {

std::vector<const TAudioConverterKernels*> DetectConverterVariants() {
  std::vector<const TAudioConverterKernels*> variants{&kAudioConverterPlain};
#if defined(__SSE2__)
  if (HostAudioKernelLevel() >= AKL_SSE2) variants.push_back(&kAudioConverterSse2);
#endif
  return variants;
}

const std::vector<const TAudioConverterKernels*>& ConverterVariants() {
  static const std::vector<const TAudioConverterKernels*> variants = DetectConverterVariants();
  return variants;
}

}  // namespace

std::span<const TAudioConverterKernels* const> AudioConverterVariants() { return ConverterVariants(); }

const TAudioConverterKernels& ActiveAudioConverterKernels() {
  const TAudioKernelLevel level = AudioKernelLevel();
  const TAudioConverterKernels* active = ConverterVariants().front();
  for (const TAudioConverterKernels* variant : ConverterVariants())
    if (variant->level <= level) active = variant;
  return *active;
}
