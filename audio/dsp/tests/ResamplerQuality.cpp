#include "audio/dsp/tests/ResamplerQuality.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "audio/dsp/AudioResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr size_t kSeconds = 1;

std::vector<float> Tone(double f, int rate, double amplitude) {
  std::vector<float> v(kSeconds * rate);
  for (size_t t = 0; t < v.size(); ++t) v[t] = static_cast<float>(amplitude * std::sin(2 * M_PI * f * t / rate));
  return v;
}

// Amplitude at f, least squares over the middle half (away from the edges' transients),
// and the energy left once that tone is removed, both per sample.
struct TFit {
  double amplitude = 0, residual = 0, total = 0;
};

// The cosine and sine weights of f, least squares over the middle half.
std::pair<double, double> ToneWeights(const std::vector<float>& x, double f, int rate) {
  const size_t from = x.size() / 4, to = x.size() * 3 / 4;
  double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
  for (size_t t = from; t < to; ++t) {
    const double c = std::cos(2 * M_PI * f * t / rate), s = std::sin(2 * M_PI * f * t / rate);
    cc += c * c, ss += s * s, cs += c * s, xc += x[t] * c, xs += x[t] * s;
  }
  const double det = cc * ss - cs * cs;
  return {(xc * ss - xs * cs) / det, (xs * cc - xc * cs) / det};
}

TFit Fit(const std::vector<float>& x, double f, int rate) {
  const size_t from = x.size() / 4, to = x.size() * 3 / 4;
  const auto [a, b] = ToneWeights(x, f, rate);
  double residual = 0, xx = 0;
  for (size_t t = from; t < to; ++t) {
    const double e = x[t] - a * std::cos(2 * M_PI * f * t / rate) - b * std::sin(2 * M_PI * f * t / rate);
    residual += e * e;
    xx += double(x[t]) * x[t];
  }
  const double n = static_cast<double>(to - from);
  return {std::hypot(a, b), residual / n, xx / n};
}

// The signal with the fitted tone at f taken out, so that a faint tone beside it is not
// measured with the strong one's leakage over the fitted span.
std::vector<float> WithoutTone(std::vector<float> x, double f, int rate) {
  const auto [a, b] = ToneWeights(x, f, rate);
  for (size_t t = 0; t < x.size(); ++t)
    x[t] -= static_cast<float>(a * std::cos(2 * M_PI * f * t / rate) + b * std::sin(2 * M_PI * f * t / rate));
  return x;
}

double dB(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

// A linear sweep from f0 to f1 over the whole signal, at any rate: the same function
// sampled at the input rate and at the output rate is the ideal resampling.
std::vector<double> Sweep(double f0, double f1, int rate, double seconds, double amplitude) {
  std::vector<double> v(static_cast<size_t>(seconds * rate));
  const double k = (f1 - f0) / seconds;
  for (size_t t = 0; t < v.size(); ++t) {
    const double s = static_cast<double>(t) / rate;
    v[t] = amplitude * std::sin(2 * M_PI * (f0 * s + k * s * s / 2));
  }
  return v;
}

}  // namespace

TResamplerQuality MeasureResampler(const TResampleFn& resample, int in_rate, int out_rate) {
  TResamplerQuality q;
  const double in_nyquist = in_rate / 2.0, out_nyquist = out_rate / 2.0, nyquist = std::min(in_nyquist, out_nyquist);
  q.pass_edge_Hz = std::min(19000.0, 0.86 * nyquist);
  q.sweep_top_Hz = std::min(18000.0, 0.82 * nyquist);
  for (double f = 20; f <= q.pass_edge_Hz + 1; f += (q.pass_edge_Hz - 20) / 30) {
    const double gain = dB(Fit(resample(Tone(f, in_rate, 0.5), in_rate, out_rate), f, out_rate).amplitude / 0.5);
    q.ripple_dB = std::max(q.ripple_dB, std::fabs(gain));
  }
  if (in_rate > out_rate) {
    // Tones the output cannot hold: whatever comes out is aliasing.
    for (double f = 1.002 * out_nyquist; f < 0.995 * in_nyquist; f += 0.01 * out_nyquist) {
      const std::vector<float> y = resample(Tone(f, in_rate, 0.5), in_rate, out_rate);
      q.stop_dB = std::max(q.stop_dB, dB(std::sqrt(2 * Fit(y, f, out_rate).total) / 0.5));
    }
  } else {
    // Pass-band tones: their images above the input's Nyquist frequency must be gone.
    for (double f = 0.2 * in_nyquist; f <= q.pass_edge_Hz + 1; f += 0.01 * in_nyquist) {
      const double image = in_rate - f;
      if (image >= out_nyquist) continue;
      const std::vector<float> y = resample(Tone(f, in_rate, 0.5), in_rate, out_rate);
      q.stop_dB = std::max(q.stop_dB, dB(Fit(WithoutTone(y, f, out_rate), image, out_rate).amplitude / 0.5));
    }
  }
  constexpr double kSweepSeconds = 4;
  const std::vector<double> in = Sweep(20, q.sweep_top_Hz, in_rate, kSweepSeconds, 0.5);
  const std::vector<double> ideal = Sweep(20, q.sweep_top_Hz, out_rate, kSweepSeconds, 0.5);
  const std::vector<float> out = resample(std::vector<float>(in.begin(), in.end()), in_rate, out_rate);
  // Away from the ends, where the filter sees the signal start and stop.
  double signal = 0, noise = 0;
  for (size_t t = ideal.size() / 50; t < std::min(out.size(), ideal.size() - ideal.size() / 50); ++t) {
    signal += ideal[t] * ideal[t];
    noise += (out[t] - ideal[t]) * (out[t] - ideal[t]);
  }
  q.sweep_snr_dB = 10 * std::log10(signal / std::max(noise, 1e-30));
  const TFit thd = Fit(resample(Tone(1000, in_rate, 0.89), in_rate, out_rate), 1000, out_rate);
  q.thd_n_dB = dB(std::sqrt(thd.residual * 2) / thd.amplitude);
  return q;
}

TResampleFn OurResampler() {
  return [](const std::vector<float>& in, int in_rate, int out_rate) {
    const auto r = MakeAudioResampler(out_rate, in_rate);
    std::vector<float> src = in;
    src.insert(src.end(), r->filterbank_window_size(), 0.0f);
    std::vector<float> out(static_cast<size_t>(int64_t(src.size()) * out_rate / in_rate) + 1);
    int consumed = 0;
    const int n = r->resample(src.data(), out.data(), int(src.size()), consumed, int(out.size()), true);
    out.resize(n);
    return out;
  };
}

TResampleFn Swresample(std::vector<std::pair<std::string, std::string>> options) {
  return [options = std::move(options)](const std::vector<float>& in, int in_rate, int out_rate) {
    SwrContext* swr = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLTP, out_rate, &mono, AV_SAMPLE_FMT_FLTP, in_rate, 0, nullptr) <
        0)
      throw std::runtime_error("swr_alloc_set_opts2");
    for (const auto& [key, value] : options) av_opt_set(swr, key.c_str(), value.c_str(), 0);
    if (swr_init(swr) < 0) {
      swr_free(&swr);
      throw std::runtime_error("swr_init");
    }
    std::vector<float> out(static_cast<size_t>(int64_t(in.size()) * out_rate / in_rate) + 4096);
    const uint8_t* src[] = {reinterpret_cast<const uint8_t*>(in.data())};
    uint8_t* dst[] = {reinterpret_cast<uint8_t*>(out.data())};
    int n = swr_convert(swr, dst, int(out.size()), src, int(in.size()));
    for (int more = 1; n >= 0 && more > 0;) {
      dst[0] = reinterpret_cast<uint8_t*>(out.data() + n);
      more = swr_convert(swr, dst, int(out.size()) - n, nullptr, 0);
      if (more > 0) n += more;
    }
    swr_free(&swr);
    out.resize(std::max(n, 0));
    return out;
  };
}
