#pragma once
// The hot loops of the mixer, the compressor and the resampler in several builds
// (plain, SSE2, AVX2). The one in use follows the audio kernel level (the processor
// record under its cap, see AudioKernelLevel.h); the list is public so that tests and
// benchmarks run every variant side by side.

#include <cstdint>
#include <span>

#include "audio/core/AudioKernelLevel.h"

// Taps and position arithmetic of a polyphase resampler; see TPolyphaseResampler.
struct TResampleBank {
  const float* taps = nullptr;  // (phases + 1) phases, each of stride floats
  int length = 0;
  int stride = 0;            // length and exact_shift room rounded up to 8, zero taps after them
  float* scratch = nullptr;  // stride floats, for the last taps of a block
  int phase_shift = 0;
  int64_t phase_mask = 0;
  bool linear = false;
  int64_t src_incr = 1;
  int64_t ideal_dst_incr = 0;
  // Where the rates reduce to out/g over in/g with out/g at most the phase count, the
  // ideal step visits only out/g positions within a sample, and those have phases of
  // their own: exact_count of them, stride floats apart, phase m at m/exact_count of a
  // sample, reached in steps of exact_step/exact_count samples. A position is one of
  // them when (index & phase_mask) * src_incr + frac is a multiple of exact_unit.
  // In the order the step visits them, the phases pair up, so that two columns of
  // outputs read the same samples: the second of a pair (exact_pair -1, the first +1,
  // an unpaired one 0) has its taps exact_shift places later, as many as the samples
  // between the two.
  const float* exact_taps = nullptr;
  const int* exact_shift = nullptr;
  const int8_t* exact_pair = nullptr;
  int64_t exact_count = 0;
  int64_t exact_step = 0;
  int64_t exact_unit = 0;
};

// Where the next output sample sits, in 1/phases of an input sample plus a remainder in
// 1/src_incr of that step.
struct TResampleCursor {
  int64_t index = 0;
  int64_t frac = 0;
  int64_t dst_incr = 0;  // whole steps per output sample
  int64_t dst_incr_frac = 0;
  int64_t distance = 0;  // outputs left until the step returns to the ideal one
};

struct TDspKernels {
  const char* Name;
  TAudioKernelLevel Level;
  // Writes up to dst_size outputs, stopping where the taps would need input past
  // src_size; advances the cursor and returns the count written.
  int (*Resample)(const TResampleBank& bank, TResampleCursor& cursor, const float* src, int src_size, float* dst,
                  int dst_size);
  // out[j][t] = sum over i in order of in[i][t] × m[i][j], in single precision.
  void (*Mix)(const float* const* in, int n, float* const* out, int m, const float (*matrix)[8], int count);
  // Sum of squares of count samples (a multiple of 4), in double precision.
  double (*SumSquares)(const float* p, int count);
  void (*Scale)(const float* src, float* dst, int count, float factor);
};

// Every variant this processor can run, the plain one first.
std::span<const TDspKernels* const> DspKernelVariants();

// The widest variant at or below the audio kernel level; filters take it in Init.
const TDspKernels& ActiveDspKernels();

extern const TDspKernels kDspKernelsPlain;
extern const TDspKernels kDspKernelsSse2;
extern const TDspKernels kDspKernelsAvx2;
