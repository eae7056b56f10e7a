#pragma once
// The scalers a picture can be scaled with, who provides each, and the own-provider scaler
// that stands in when that provider is missing.

#include <cstdint>

enum EScalerProvider : uint8_t { SCALER_PROVIDER_QEL, SCALER_PROVIDER_IPP, SCALER_PROVIDER_SWS };

enum EScaler : uint8_t {
  SCALER_QEL_BOX,
  SCALER_QEL_FASTBOX,
  SCALER_QEL_LINEAR,
  SCALER_QEL_FASTLINEAR,
  SCALER_QEL_COSINE,
  SCALER_QEL_SPLINE,
  SCALER_QEL_MITCHELL,
  SCALER_QEL_CUBIC,
  SCALER_QEL_HERMITE,
  SCALER_QEL_LANCZOS,
  SCALER_QEL_GAUSSIAN,
  SCALER_QEL_BLACKMAN,
  SCALER_QEL_HANN,
  SCALER_QEL_HAMMING,
  SCALER_QEL_SINSH,
  SCALER_IPP_NN,
  SCALER_IPP_LINEAR,
  SCALER_IPP_CUBIC,
  SCALER_IPP_BSPLINE,
  SCALER_IPP_CATMULLROM,
  SCALER_IPP_B05C03,
  SCALER_IPP_SUPER,
  SCALER_IPP_LANCZOS,
  SCALER_SWS_FAST_BILINEAR,
  SCALER_SWS_BILINEAR,
  SCALER_SWS_BICUBIC,
  SCALER_SWS_X,
  SCALER_SWS_POINT,
  SCALER_SWS_AREA,
  SCALER_SWS_BICUBLIN,
  SCALER_SWS_GAUSS,
  SCALER_SWS_SINC,
  SCALER_SWS_LANCZOS,
  SCALER_SWS_SPLINE,
};
inline constexpr int SCALER_COUNT = SCALER_SWS_SPLINE + 1;

struct TScalerInformation {
  const char* shortname;
  const char* name;
  // Own provider: index into KernelClasses; qelscaler: interpolation code; swscale: flag word.
  int32_t enum_;
  EScalerProvider provider;
  EScaler alternative;
  bool omp;
};

// Indexed by EScaler.
extern const TScalerInformation ScalerTable[SCALER_COUNT];
