// Our resampler's pass band, stop band and distortion beside libswresample's (its
// default and soxr) on the same tones, printed for the record.

#include <gtest/gtest.h>

#include <cstdio>

#include "audio/dsp/tests/ResamplerQuality.h"

namespace {

TEST(ResamplerQuality, ToCdRateBesideLibswresample) {
  const struct {
    const char* name;
    TResampleFn fn;
  } resamplers[] = {
      {"ours", OurResampler()}, {"swr default", Swresample({})}, {"swr soxr", Swresample({{"resampler", "soxr"}})}};
  std::printf("%-6s %-12s %10s %16s %16s %10s\n", "from", "resampler", "ripple dB", "rejection 1.05", "rejection 1.25",
              "THD+N dB");
  for (int in_rate : {48000, 32000, 22050, 96000}) {
    for (const auto& r : resamplers) {
      const TResamplerQuality q = MeasureResampler(r.fn, in_rate, 44100);
      std::printf("%-6d %-12s %10.4f %16.1f %16.1f %10.1f\n", in_rate, r.name, q.ripple_dB, q.rejection_near_dB,
                  q.rejection_far_dB, q.thd_n_dB);
      if (r.name == resamplers[0].name) {
        // Just past what this design gives (16 taps with a Kaiser window of beta 12 and
        // the cut-off at the Nyquist frequency: a transition band from about 0.5 to 1.5
        // times it), so a damaged bank or position shows.
        EXPECT_LT(q.ripple_dB, 2.0) << in_rate;
        EXPECT_LT(q.rejection_near_dB, -7.0) << in_rate;
        EXPECT_LT(q.rejection_far_dB, -28.0) << in_rate;
        EXPECT_LT(q.thd_n_dB, -84.0) << in_rate;
      }
    }
  }
}

}  // namespace
