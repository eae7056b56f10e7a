#pragma once
// A windowed-sinc polyphase resampler: a bank of 2^phase_shift filter phases, the
// position in 1/phases of an input sample plus an integer remainder in 1/out_rate of
// that step, so long streams do not drift, and a mirrored start so the first output is
// centred on the first input sample. Where the rates reduce to at most that many
// positions within a sample (48000 to 44100 visits 147), a second bank holds the taps at
// exactly those positions, so that no output falls between phases.

#include <span>
#include <vector>

#include "audio/core/AlignedBuffer.h"
#include "audio/dsp/DspKernels.h"

// Windows of the filter bank; any other value is a Kaiser window with that beta.
enum : int { RESAMPLE_WINDOW_CUBIC = 0, RESAMPLE_WINDOW_BLACKMAN_NUTTALL = 1 };

class TPolyphaseResampler {
 public:
  TPolyphaseResampler(const TPolyphaseResampler&) = delete;
  TPolyphaseResampler& operator=(const TPolyphaseResampler&) = delete;
  TPolyphaseResampler(int out_rate, int in_rate, int filter_size, int phase_shift, bool linear, double cutoff,
                      int window_type, const TDspKernels& kernels = ActiveDspKernels());

  // Writes up to dst_size outputs from src_size input samples. consumed: the whole input
  // samples the caller may drop before the next call; the position is then relative to
  // the first sample kept. With update_ctx false the position stays, so several channels
  // start from the same place.
  int resample(const float* src, float* dst, int src_size, int& consumed, int dst_size, bool update_ctx);

  // The next compensation_distance outputs absorb sample_delta input samples.
  void compensate(int sample_delta, int compensation_distance);

  int filterbank_window_size() const { return bank_.length; }
  std::span<const float> phase(int ph) const;
  const TResampleCursor& cursor() const { return cursor_; }
  int64_t src_incr() const { return bank_.src_incr; }

 private:
  // Phases start on vector boundaries (the stride is a multiple of 8), so no load of
  // taps straddles two cache lines.
  TAlignedBuffer taps_;
  TAlignedBuffer exact_taps_;
  std::vector<int> exact_shift_;
  std::vector<int8_t> exact_pair_;
  std::vector<float> scratch_;
  TResampleBank bank_;
  TResampleCursor cursor_;
  const TDspKernels& kernels_;

  void BuildExactBank(int length, int window_type, double factor);
};

// Fills phases 0 to phase_count - 1 of bank (phase after phase, stride floats apart),
// each normalised to sum 1.
void BuildFilterBank(std::span<float> bank, int length, int stride, int window_type, int phase_count, double factor);
