#include "audio/dsp/PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

std::span<float> Floats(TAlignedBuffer& buffer, size_t count) {
  buffer.Resize(count * sizeof(float));
  return {reinterpret_cast<float*>(buffer.data()), count};
}

// Modified Bessel function of the first kind, order 0.
double BesselI0(double z) {
  const double q = z * z / 4.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

double Tap(double d, double factor, int length, int window_type) {
  const double x = std::numbers::pi * d * factor;
  if (window_type == RESAMPLE_WINDOW_CUBIC) {
    const double u = std::fabs(d * factor);
    if (u < 1.0) return 1.0 - 3.0 * u * u + 2.0 * u * u * u - 0.5 * (u * u * u - u * u);
    return -0.5 * (u * u * u - 5.0 * u * u + 8.0 * u - 4.0);
  }
  const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
  if (window_type == RESAMPLE_WINDOW_BLACKMAN_NUTTALL) {
    const double w = 2.0 * x / (factor * length) + std::numbers::pi;
    return sinc * (0.3635819 - 0.4891775 * std::cos(w) + 0.1365995 * std::cos(2 * w) - 0.0106411 * std::cos(3 * w));
  }
  const double w = 2.0 * x / (factor * length * std::numbers::pi);
  return sinc * BesselI0(window_type * std::sqrt(std::max(1.0 - w * w, 0.0)));
}

}  // namespace

void BuildFilterBank(std::span<float> bank, int length, int stride, int window_type, int phase_count, double factor) {
  const int center = (length - 1) / 2;
  std::vector<double> taps(length);
  for (int ph = 0; ph < phase_count; ++ph) {
    double sum = 0.0;
    for (int i = 0; i < length; ++i) {
      const double d = (i - center) - static_cast<double>(ph) / phase_count;
      taps[i] = Tap(d, factor, length, window_type);
      sum += taps[i];
    }
    for (int i = 0; i < length; ++i) bank[size_t(ph) * stride + i] = static_cast<float>(taps[i] / sum);
  }
}

TPolyphaseResampler::TPolyphaseResampler(int out_rate, int in_rate, int filter_size, int phase_shift, bool linear,
                                         double cutoff, int window_type, const TDspKernels& kernels)
    : kernels_(kernels) {
  const int phase_count = 1 << phase_shift;
  // The cut-off narrows the band of the narrower rate, upsampling too.
  const double factor = std::min(static_cast<double>(out_rate) / in_rate, 1.0) * cutoff;
  const int length = std::max(static_cast<int>(std::ceil(filter_size / factor)), 1);
  const int gcd = out_rate > 0 && in_rate > 0 ? std::gcd(out_rate, in_rate) : 0;
  if (gcd > 0 && out_rate / gcd <= phase_count) {
    bank_.exact_count = out_rate / gcd;
    bank_.exact_step = in_rate / gcd;
    bank_.exact_unit = static_cast<int64_t>(phase_count) * gcd;
  }
  // Room for the shifted exact phases: at most the whole samples of a step, rounded up.
  const int64_t shift_room = bank_.exact_count ? (bank_.exact_step + bank_.exact_count - 1) / bank_.exact_count : 0;
  const int stride = static_cast<int>((length + shift_room + 7) / 8 * 8);
  const std::span<float> taps = Floats(taps_, static_cast<size_t>(phase_count + 1) * stride);
  scratch_.assign(stride, 0.0f);
  BuildFilterBank(taps, length, stride, window_type, phase_count, factor);
  // The extra phase is phase 0 one input sample later, for interpolating past the last phase.
  float* extra = taps.data() + static_cast<size_t>(phase_count) * stride;
  extra[0] = taps[length - 1];
  std::copy(taps.begin(), taps.begin() + (length - 1), extra + 1);

  bank_.taps = taps.data();
  bank_.length = length;
  bank_.stride = stride;
  bank_.scratch = scratch_.data();
  bank_.phase_shift = phase_shift;
  bank_.phase_mask = phase_count - 1;
  bank_.linear = linear;
  bank_.src_incr = out_rate;
  bank_.ideal_dst_incr = static_cast<int64_t>(in_rate) * phase_count;
  cursor_.dst_incr = bank_.ideal_dst_incr / out_rate;
  cursor_.dst_incr_frac = bank_.ideal_dst_incr % out_rate;
  cursor_.index = -static_cast<int64_t>(phase_count) * ((length - 1) / 2);
  if (bank_.exact_count) BuildExactBank(length, window_type, factor);
}

void TPolyphaseResampler::BuildExactBank(int length, int window_type, double factor) {
  const int stride = bank_.stride;
  const int64_t count = bank_.exact_count, step = bank_.exact_step;
  const std::span<float> exact = Floats(exact_taps_, static_cast<size_t>(count) * stride);
  BuildFilterBank(exact, length, stride, window_type, static_cast<int>(count), factor);
  exact_shift_.assign(count, 0);
  exact_pair_.assign(count, 0);
  // The step visits every phase once per cycle (count and step have no common factor).
  int64_t m = 0;
  for (int64_t t = 0; t + 1 < count; t += 2) {
    const int64_t second = (m + step) % count, shift = (m + step) / count;
    exact_pair_[m] = 1;
    exact_pair_[second] = -1;
    exact_shift_[second] = static_cast<int>(shift);
    float* row = exact.data() + second * stride;
    std::copy_backward(row, row + length, row + length + shift);
    std::fill(row, row + shift, 0.0f);
    m = (second + step) % count;
  }
  bank_.exact_taps = exact.data();
  bank_.exact_shift = exact_shift_.data();
  bank_.exact_pair = exact_pair_.data();
}

int TPolyphaseResampler::resample(const float* src, float* dst, int src_size, int& consumed, int dst_size,
                                  bool update_ctx) {
  TResampleCursor c = cursor_;
  const int produced = kernels_.Resample(bank_, c, src, src_size, dst, std::max(dst_size, 0));
  consumed = static_cast<int>(std::max<int64_t>(c.index, 0) >> bank_.phase_shift);
  if (c.index >= 0) c.index &= bank_.phase_mask;
  if (update_ctx) cursor_ = c;
  return produced;
}

void TPolyphaseResampler::compensate(int sample_delta, int compensation_distance) {
  // Without a distance to spread the correction over, the step returns to the ideal one.
  const bool active = compensation_distance > 0;
  cursor_.distance = active ? compensation_distance : 0;
  const int64_t delta =
      active ? std::llround(static_cast<double>(bank_.ideal_dst_incr) * sample_delta / compensation_distance) : 0;
  const int64_t incr = bank_.ideal_dst_incr - delta;
  cursor_.dst_incr = incr / bank_.src_incr;
  cursor_.dst_incr_frac = incr % bank_.src_incr;
}

std::span<const float> TPolyphaseResampler::phase(int ph) const {
  return std::span<const float>(bank_.taps + static_cast<size_t>(ph) * bank_.stride, bank_.length);
}
