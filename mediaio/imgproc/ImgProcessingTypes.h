#pragma once
// The choices of the picture settings of a converted video stream.

#include <cstdint>

enum EImgDeinterleaveMethod : int32_t {
  IDM_NONE,
  IDM_LINEAR_BLEND,
  IDM_LINEAR_INTERPOLATE,
  IDM_CUBIC_INTERPOLATE,
  IDM_MEDIAN,
  IDM_FIR_LOWPASS,
  IDM_FFMPEG,  // FFmpeg's own deinterlacer, not the post-processing chain
  IDM_AUTOMATIC,
};

// How the input picture is fitted into the output frame.
enum EImgPaddingMethod : int32_t { IPM_AUTO, IPM_STRETCH, IPM_LETTERBOX, IPM_PANSCAN, IPM_USER };

// The DVD frame size of an output.
enum EOutputResolutionMode : int32_t { ORM_FULL_D1, ORM_BROADCAST_D1, ORM_HALF_D1, ORM_SIF, ORM_AUTOMATIC };

enum TVideoEncoderPreset : int32_t {
  VEP_AUTOMATIC,
  VEP_SHORT_PROJECT,
  VEP_MEDIUM_PROJECT,
  VEP_LONG_PROJECT,
  VEP_VERY_SHORT_PROJECT,
  VEP_VERYLONG_PROJECT,
  VEP_IMPOSSIBLE,
};

// An opaque colour as 0xAARRGGBB.
using TColor32 = uint32_t;
