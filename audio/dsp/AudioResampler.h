#pragma once
// Changes the sample rate of planar float audio to the output pin's rate, through a
// polyphase resampler of 16 taps at the narrowest, 1024 phases and a Kaiser window
// (beta 12). The input samples the taps still need stay in the input pin and join the
// next block; equal rates pass blocks on by reference.

#include <memory>

#include "audio/core/AudioFilterBase.h"
#include "audio/dsp/PolyphaseResampler.h"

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
