// Picks the kernel variant from the processor record, under the cap.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/dsp/DspKernels.h"
#include "media/cpu/CpuInformation.h"

namespace {

std::vector<const TDspKernels*> DetectVariants() {
  std::vector<const TDspKernels*> variants{&kDspKernelsPlain};
#if defined(FENWIX_DSP_X86)
  const TCpuInformation& cpu = CpuInformation();
  if (cpu.instruction_sets & CPU_SSE2) variants.push_back(&kDspKernelsSse2);
  // The record has no AVX2 bit; the compiler's check also covers the OS saving the state.
  __builtin_cpu_init();
  if ((cpu.instruction_sets & CPU_AVX) && __builtin_cpu_supports("avx2")) variants.push_back(&kDspKernelsAvx2);
#endif
  return variants;
}

const std::vector<const TDspKernels*>& Variants() {
  static const std::vector<const TDspKernels*> variants = DetectVariants();
  return variants;
}

const TDspKernels* WidestUpTo(TDspLevel cap) {
  const TDspKernels* chosen = Variants().front();
  for (const TDspKernels* k : Variants())
    if (k->Level <= cap) chosen = k;
  return chosen;
}

TDspLevel CapFromEnvironment() {
  const char* text = std::getenv("FENWIX_AUDIO_SIMD");
  if (!text) return TDspLevel::Avx2;
  if (std::strcmp(text, "plain") == 0) return TDspLevel::Plain;
  if (std::strcmp(text, "sse2") == 0) return TDspLevel::Sse2;
  return TDspLevel::Avx2;
}

std::atomic<const TDspKernels*>& Active() {
  static std::atomic<const TDspKernels*> active{WidestUpTo(CapFromEnvironment())};
  return active;
}

}  // namespace

std::span<const TDspKernels* const> DspKernelVariants() { return Variants(); }

const TDspKernels& ActiveDspKernels() { return *Active().load(std::memory_order_acquire); }

void SetDspKernelCap(TDspLevel level) { Active().store(WidestUpTo(level), std::memory_order_release); }
