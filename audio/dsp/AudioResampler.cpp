#include "audio/dsp/AudioResampler.h"

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/AudioProcessor.h"

FENWIX_REGISTER_AUDIO_FILTER(TAudioResampler);

namespace {

// Taps at the narrowest (at the narrower rate), the cut-off as a fraction of the narrower
// Nyquist frequency N, and a Kaiser window, chosen as short as the figures allow: flat
// to 0.86 N, within 3e-5 up to 0.82 N (where the sweep ends), and at least 90 dB down
// from N (downsampling: what would fold back) or from 1.14 N (upsampling: the images of
// the pass band), with a few dB to spare. Upsampling's wider transition halves the taps.
struct TResampleDesign {
  int filter_size;
  double cutoff;
  int kaiser_beta;
};
constexpr TResampleDesign kDownsample = {72, 0.915, 10};
constexpr TResampleDesign kUpsample = {44, 0.96, 11};
constexpr int kPhaseShift = 10;

}  // namespace

std::unique_ptr<TPolyphaseResampler> MakeAudioResampler(int out_rate, int in_rate, const TDspKernels& kernels) {
  const TResampleDesign& d = out_rate < in_rate ? kDownsample : kUpsample;
  return std::make_unique<TPolyphaseResampler>(out_rate, in_rate, d.filter_size, kPhaseShift, true, d.cutoff,
                                               d.kaiser_beta, kernels);
}

bool TAudioResampler::Init(TAudioProcessor& processor) {
  FResample.reset();
  TAudioFilterBase::Init(processor);
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  if (in.format() != AD_LINEAR32F || out.format() != AD_LINEAR32F) return false;
  out.set_own_buffer(false);
  out.AssignChannelMap(in);
  out.set_sample_count(0);
  FByPass = out.sample_rate == in.sample_rate;
  if (FByPass) {
    in.set_own_buffer(false);
    return true;
  }
  // The rates divide the position arithmetic; a missing one is refused rather than divided by.
  if (in.sample_rate <= 0 || out.sample_rate <= 0) return false;
  // The filter grows with the ratio: a file claiming a rate thousands of times another
  // would take gigabytes of taps, so a ratio past any real source's is refused.
  constexpr int64_t kMostRatio = 64;
  if (in.sample_rate > kMostRatio * out.sample_rate || out.sample_rate > kMostRatio * in.sample_rate) return false;
  FResample = MakeAudioResampler(out.sample_rate, in.sample_rate);
  in.set_own_buffer(true);
  out.set_own_buffer(true);
  return true;
}

void TAudioResampler::Filter(TAudioSender Sender) {
  if (!FResample) return;
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const int32_t count = in.sample_count();
  int dst_size = static_cast<int>(int64_t(count) * out.sample_rate / in.sample_rate);
  out.Reserve(dst_size);
  int produced = 0, consumed = 0;
  const int channels = in.channel_count();
  for (int k = 0; k < channels; ++k) {
    produced = FResample->resample(in.channel(k).Samples<const float>(), out.channel(k).Samples<float>(), count,
                                   consumed, dst_size, k == channels - 1);
    dst_size = produced;
  }
  if (consumed > 0) in.SetConsumedSamples(consumed);
  out.set_sample_count(produced);
  out.Post(Sender);
}

void TAudioResampler::Flush(TAudioSender Sender) {
  TAudioIO& in = *Fin_audio;
  if (!FResample || in.sample_count() <= 0) return;
  in.FillSamples(FResample->filterbank_window_size());
  Filter(Sender);
  in.set_sample_count(0);
}
