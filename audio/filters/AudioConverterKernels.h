#pragma once
// The sample kernels of the format converter: one channel at a time, interleaved PCM
// with its frame stride to or from contiguous planar float. Variants give the same
// samples as the plain build; the list is public so tests can run each side by side.

#include <cstdint>
#include <span>
#include <vector>

#include "audio/core/AudioFormats.h"
#include "audio/core/AudioKernelLevel.h"

using TPcmToFloatKernel = void (*)(const uint8_t* src, int32_t srcStride, float* dst, int32_t n);
using TFloatToPcmKernel = void (*)(const float* src, uint8_t* dst, int32_t dstStride, int32_t n);

inline constexpr int kConverterPcmFormats = AD_PCM64F - AD_PCM8S + 1;

struct TAudioConverterKernels {
  const char* name;
  TAudioKernelLevel level;
  // By format, from AD_PCM8S; a variant without its own kernel for a format holds the
  // plain one.
  TPcmToFloatKernel to_float[kConverterPcmFormats];
  TFloatToPcmKernel from_float[kConverterPcmFormats];
};

extern const TAudioConverterKernels kAudioConverterPlain;
extern const TAudioConverterKernels kAudioConverterSse2;

// Every variant this processor can run, the plain one first.
std::span<const TAudioConverterKernels* const> AudioConverterVariants();
// The widest variant allowed by AudioKernelLevel().
const TAudioConverterKernels& ActiveAudioConverterKernels();
