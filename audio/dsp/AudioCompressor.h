#pragma once
// A slow automatic gain control for planar float audio: the level of each window is
// measured, the knot curve gives the gain it should get, and the current gain moves
// towards that at limited rates; the gain is constant within a window. Whole windows
// are processed; the rest waits in the input pin for the next block, and Flush pads the
// tail to one last window.

#include "audio/core/AudioFilterBase.h"
#include "audio/dsp/CompressorGain.h"
#include "audio/dsp/DspKernels.h"
#include "audio/dsp/KnotArray.h"

class TAudioCompressor : public TAudioFilterBase {
  Q_OBJECT
  Q_PROPERTY(TKnotArray* Knots READ Knots WRITE setKnots)
  Q_PROPERTY(qint64 window_duration MEMBER window_duration)
  Q_PROPERTY(float max_gaindB MEMBER max_gaindB)
  Q_PROPERTY(float gain_incr_ratedB MEMBER gain_incr_ratedB)
  Q_PROPERTY(float gain_decr_ratedB MEMBER gain_decr_ratedB)
  Q_PROPERTY(float original_gaindB MEMBER original_gaindB)
  Q_PROPERTY(bool use_original_gain MEMBER use_original_gain)
  Q_PROPERTY(float freeze_belowdB MEMBER freeze_belowdB)

 public:
  TAudioCompressor();

  qint64 window_duration = 20000;  // microseconds; Init rounds it to whole samples
  float max_gaindB = 40.0f;
  float gain_incr_ratedB = 4.0f;  // dB per second
  float gain_decr_ratedB = 3.0f;
  float original_gaindB = 0.0f;
  bool use_original_gain = true;  // false: the first measured window jumps to its target
  float freeze_belowdB = -60.0f;  // quieter windows keep the current gain

  // Note that applying parameters without a "TKnotArray.count" line empties the curve,
  // which then gives 0 dB for every level.
  TKnotArray* Knots() { return &FKnots; }
  void setKnots(TKnotArray* knots);

  // False unless both pins are AD_LINEAR32F, and for a window shorter than one sample.
  bool Init(TAudioProcessor& processor) override;
  void Filter(TAudioSender Sender) override;
  void Flush(TAudioSender Sender) override;
  void UnInit() override {}

  float current_gain() const { return FCurrent_Gain; }
  int window_samples() const { return FWindow.samples; }
  const TCompressorWindow& window() const { return FWindow; }

 private:
  void ProcessWindow(std::span<const float* const> channels, int offset);

  TKnotArray FKnots;
  std::vector<TKnotPoint> FCurve;
  TCompressorWindow FWindow;
  float FCurrent_Gain = 0.0f;
  bool FFirst_window_Received = false;
  const TDspKernels* FKernels = nullptr;
};
