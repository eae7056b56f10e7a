/*
 * Maps the sample format a caller wishes for to the FAAD2 constant, sample size and frame format
 * that go together.
 */
#include "media/aac/AacOutputFormat.h"

#include <neaacdec.h>

TAacOutputFormat ChooseAacOutputFormat(AVSampleFormat requested, bool has_extradata) {
  switch (requested) {
    case AV_SAMPLE_FMT_U8: return {FAAD_FMT_16BIT, 2, AV_SAMPLE_FMT_S16, true};
    case AV_SAMPLE_FMT_S32: return {FAAD_FMT_32BIT, 4, AV_SAMPLE_FMT_S32, false};
    case AV_SAMPLE_FMT_FLT: return {FAAD_FMT_FLOAT, 4, AV_SAMPLE_FMT_FLT, false};
    case AV_SAMPLE_FMT_DBL: return {FAAD_FMT_DOUBLE, 8, AV_SAMPLE_FMT_DBL, false};
    case AV_SAMPLE_FMT_NONE:
      if (has_extradata) return {FAAD_FMT_FLOAT, 4, AV_SAMPLE_FMT_FLT, false};
      [[fallthrough]];
    // Planar requests end here too: AV_SAMPLE_FMT_FLTP gives packed signed 16-bit, not float.
    default: return {FAAD_FMT_16BIT, 2, AV_SAMPLE_FMT_S16, false};
  }
}
