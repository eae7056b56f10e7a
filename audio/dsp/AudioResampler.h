#pragma once
// Changes the sample rate of planar float audio to the output pin's rate, through a
// polyphase resampler of 1024 phases with linear interpolation between them, or of
// exactly the phases the rates visit where they reduce to at most 1024. The input
// samples the taps still need stay in the input pin and join the next block; equal
// rates pass blocks on by reference.

#include <memory>

#include "audio/core/AudioFilterBase.h"
#include "audio/dsp/PolyphaseResampler.h"

// The resampler the filter uses, built for an audio CD's needs: flat within 0.2 dB up
// to 0.86 of the narrower Nyquist frequency (19 kHz at 44.1 kHz), at least 90 dB down
// from that Nyquist frequency on, and outputs at their exact positions (or interpolated
// between phases), so that high tones keep a 90 dB signal-to-noise ratio.
std::unique_ptr<TPolyphaseResampler> MakeAudioResampler(int out_rate, int in_rate,
                                                        const TDspKernels& kernels = ActiveDspKernels());

class TAudioResampler : public TAudioFilterBase {
  Q_OBJECT

 public:
  // The output pin's format and sample_rate are set before. False unless both pins are
  // AD_LINEAR32F, and for a rate that is not positive.
  bool Init(TAudioProcessor& processor) override;
  void Filter(TAudioSender Sender) override;
  // Completes the tail with the taps' length of silence.
  void Flush(TAudioSender Sender) override;
  void UnInit() override { FResample.reset(); }

  const TPolyphaseResampler* resampler() const { return FResample.get(); }

 private:
  std::unique_ptr<TPolyphaseResampler> FResample;
};
