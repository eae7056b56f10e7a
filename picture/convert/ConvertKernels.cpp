#include "picture/convert/ConvertKernels.h"

const TConvertKernels* ConvertKernelsAt(ESimdLevel level) {
  if (level > HostSimdLevel()) {
    return nullptr;
  }
  switch (level) {
    case SIMD_AVX512: return &convert_kernels::kAvx512;
    case SIMD_AVX2: return &convert_kernels::kAvx2;
    case SIMD_SSE41: return &convert_kernels::kSse41;
    default: return &convert_kernels::kPlain;
  }
}

const TConvertKernels& ConvertKernels() {
  static const TConvertKernels* bound = ConvertKernelsAt(SimdLevel());
  return *bound;
}
