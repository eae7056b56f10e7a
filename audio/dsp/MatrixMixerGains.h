#pragma once
// The gain matrix of the matrix mixer: from the input and output speaker lists, their
// relations (matrix-encoded stereo) and the mixer's levels, the coefficient of every
// input channel position into every output channel position.
//
// Down-mixes keep every source channel with the ITU-R BS.775 coefficients: surround
// channels fold into the front pair at -3 dB, into a mono output at -6 dB, a mono
// surround (back centre) at -3 dB into each side, and a 2/2 surround pair is carried
// into the output's surround pair unchanged.

#include <array>
#include <cstdint>
#include <span>

#include "audio/core/AudioFormats.h"

struct TMixLevels {
  bool normalize_matrix = true;
  bool voice_control = true;
  bool expand_stereo = true;
  float center_level = 1.0f;
  float side_level = 1.0f;
  float back_level = 1.0f;
  float lfe_level = 1.0f;
  float gain = 1.0f;
};

using TMixMatrix = std::array<std::array<float, 8>, 8>;

// in and out: speaker indexes (TSpeaker) in channel order, at most eight each. Only
// CHR_DOLBY and CHR_DOLBY2 count as matrix-encoded relations.
TMixMatrix BuildMixMatrix(std::span<const uint8_t> in, CHANNEL_RELATION in_relation, std::span<const uint8_t> out,
                          CHANNEL_RELATION out_relation, const TMixLevels& levels);
