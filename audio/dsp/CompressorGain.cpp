#include "audio/dsp/CompressorGain.h"

#include <algorithm>
#include <cmath>

float CompressorTargetGain(std::span<const TKnotPoint> knots, float level) {
  if (knots.empty()) return 0.0f;
  if (knots.size() == 1) return knots[0].GaindB;
  for (size_t i = 0; i < knots.size(); ++i) {
    if (!(knots[i].LeveldB > level)) continue;
    if (i == 0) return knots[0].GaindB;
    const TKnotPoint& lo = knots[i - 1];
    const TKnotPoint& hi = knots[i];
    if (lo.LeveldB == level) return lo.GaindB;
    const float r =
        static_cast<float>((static_cast<double>(level) - lo.LeveldB) / (static_cast<double>(hi.LeveldB) - lo.LeveldB));
    return lo.GaindB + (hi.GaindB - lo.GaindB) * r;
  }
  return knots.back().GaindB;
}

TCompressorWindow CompressorWindowOf(int64_t duration_us, int rate, float incr_rate_dB, float decr_rate_dB) {
  TCompressorWindow w;
  if (rate <= 0 || duration_us <= 0) return w;
  const int64_t samples = (duration_us * rate / 1000000 + 3) / 4 * 4;
  if (samples > (int64_t{1} << 30)) return w;
  w.samples = static_cast<int>(samples);
  w.duration = samples * 1000000 / rate;
  w.incr_dB = static_cast<float>(static_cast<double>(w.duration) * incr_rate_dB / 1000000.0);
  w.decr_dB = static_cast<float>(static_cast<double>(w.duration) * decr_rate_dB / 1000000.0);
  return w;
}

float CompressorStep(float current, float target, const TCompressorWindow& window) {
  if (target >= current) return std::min(current + window.incr_dB, target);
  return std::max(current - window.decr_dB, target);
}

float CompressorWindowLevel(std::span<const float* const> channels, int offset, int count,
                            double (*sum_squares)(const float*, int)) {
  if (channels.empty() || count <= 0) return -160.0f;
  double ms = 0.0;
  for (const float* c : channels) ms += sum_squares(c + offset, count) / count;
  if (!(ms > 0.0)) return -160.0f;
  return static_cast<float>(10.0 * std::log10(ms / static_cast<double>(channels.size())));
}
