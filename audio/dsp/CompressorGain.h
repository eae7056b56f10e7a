#pragma once
// The arithmetic of the slow automatic gain control: the knot curve, the window length
// and the limited steps of the gain from one window to the next.

#include <cstdint>
#include <span>

struct TKnotPoint {
  float LeveldB = 0.0f;
  float GaindB = 0.0f;
};

// The curve's gain at a level (dB against full scale 1.0), knots taken in the order given.
float CompressorTargetGain(std::span<const TKnotPoint> knots, float level);

struct TCompressorWindow {
  int samples = 0;       // a multiple of 4, so SIMD windows need no remainder
  int64_t duration = 0;  // microseconds, of exactly that many samples
  float incr_dB = 0.0f;  // fastest rise per window
  float decr_dB = 0.0f;  // fastest fall per window
};

// samples is 0 when the duration is shorter than one sample; the caller rejects it.
TCompressorWindow CompressorWindowOf(int64_t duration_us, int rate, float incr_rate_dB, float decr_rate_dB);

// The gain after one measured window: towards target by at most one step, never past it.
float CompressorStep(float current, float target, const TCompressorWindow& window);

// Mean-square level in dB of count samples at offset of every channel; -160 for silence.
float CompressorWindowLevel(std::span<const float* const> channels, int offset, int count,
                            double (*sum_squares)(const float*, int));
