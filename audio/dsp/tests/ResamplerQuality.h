#pragma once
// Measures of a resampler on test tones: pass-band ripple, stop-band rejection and
// THD+N, for our resampler and for libswresample on the same input.

#include <functional>
#include <string>
#include <vector>

// Resamples a whole mono signal, tail included.
using TResampleFn = std::function<std::vector<float>(const std::vector<float>&, int in_rate, int out_rate)>;

struct TResamplerQuality {
  double ripple_dB = 0;  // largest minus smallest gain over the pass band
  // Worst (highest) level of what should be gone, against the input: aliases of tones
  // above the output's Nyquist frequency, or images of tones below the input's, from
  // 1.05 and from 1.25 times the lower Nyquist frequency (-300 when no tone fits).
  double rejection_near_dB = -300;
  double rejection_far_dB = -300;
  double thd_n_dB = 0;  // everything but a 1 kHz tone, against it
};

TResamplerQuality MeasureResampler(const TResampleFn& resample, int in_rate, int out_rate);

TResampleFn OurResampler();
// options: extra libswresample options, e.g. {"resampler", "soxr"}.
TResampleFn Swresample(std::vector<std::pair<std::string, std::string>> options);
