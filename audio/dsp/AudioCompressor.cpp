#include "audio/dsp/AudioCompressor.h"

#include <cmath>
#include <cstring>

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/AudioProcessor.h"

FENWIX_REGISTER_AUDIO_FILTER(TAudioCompressor);

TAudioCompressor::TAudioCompressor() {
  FKnots.Add(-60.0f, 40.0f);
  FKnots.Add(0.0f, -10.0f);
}

void TAudioCompressor::setKnots(TKnotArray* knots) {
  if (knots) FKnots.Assign(*knots);
}

bool TAudioCompressor::Init(TAudioProcessor& processor) {
  TAudioFilterBase::Init(processor);
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const bool formats = in.format() == AD_LINEAR32F && out.format() == AD_LINEAR32F;
  out.set_own_buffer(false);
  out.AssignChannelMap(in);
  out.sample_rate = in.sample_rate;
  out.set_sample_count(0);
  in.set_own_buffer(true);  // whole windows gather in the input pin
  out.set_own_buffer(true);
  FWindow = CompressorWindowOf(window_duration, in.sample_rate, gain_incr_ratedB, gain_decr_ratedB);
  // A window of no samples (or no rate) cannot be measured.
  if (FWindow.samples == 0) return false;
  window_duration = FWindow.duration;
  FCurve = FKnots.Points();
  FCurrent_Gain = use_original_gain ? original_gaindB : 0.0f;
  FFirst_window_Received = false;
  FByPass = false;
  FKernels = &ActiveDspKernels();
  return formats;
}

void TAudioCompressor::ProcessWindow(std::span<const float* const> channels, int offset) {
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const int n = FWindow.samples;
  const float level = CompressorWindowLevel(channels, offset, n, FKernels->SumSquares);
  if (level >= freeze_belowdB) {
    const float target = CompressorTargetGain(FCurve, level);
    const bool ramp = use_original_gain || FFirst_window_Received;
    const float gain = ramp ? CompressorStep(FCurrent_Gain, target, FWindow) : target;
    FCurrent_Gain = std::min(gain, max_gaindB);
    FFirst_window_Received = true;
  }
  const float factor = static_cast<float>(std::pow(10.0, FCurrent_Gain / 20.0));
  for (int k = 0; k < in.channel_count(); ++k) {
    const TAudioChannelBase& from = in.channel(k);
    TAudioChannelBase* to = out.FindChannel(from.fdefinition);
    if (!to) continue;
    const float* src = from.Samples<const float>() + offset;
    float* dst = to->Samples<float>() + offset;
    if (FCurrent_Gain == 0.0f)
      std::memcpy(dst, src, sizeof(float) * n);
    else
      FKernels->Scale(src, dst, n, factor);
  }
}

void TAudioCompressor::Filter(TAudioSender Sender) {
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const int n = FWindow.samples;
  if (n <= 0) return;
  const int32_t done = in.sample_count() / n * n;
  if (done == 0) return;
  out.Reserve(done);
  std::vector<const float*> channels;
  channels.reserve(static_cast<size_t>(in.channel_count()));
  for (int k = 0; k < in.channel_count(); ++k) channels.push_back(in.channel(k).Samples<const float>());
  for (int offset = 0; offset < done; offset += n) ProcessWindow(channels, offset);
  in.SetConsumedSamples(done);
  out.set_sample_count(done);
  out.Post(Sender);
}

void TAudioCompressor::Flush(TAudioSender Sender) {
  TAudioIO& in = *Fin_audio;
  const int n = FWindow.samples, held = in.sample_count();
  if (held <= 0 || n <= 0) return;
  in.FillSamples((n - held % n) % n);
  Filter(Sender);
}
