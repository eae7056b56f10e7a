#pragma once
// Changes the channel layout of planar float audio: any input speaker set of up to eight
// channels into any output set of up to eight through a gain matrix built in Init (see
// MatrixMixerGains.h). Equal channel counts pass the block on unchanged.

#include "audio/core/AudioFilterBase.h"
#include "audio/dsp/DspKernels.h"
#include "audio/dsp/MatrixMixerGains.h"

class TMatrixMixer : public TAudioFilterBase {
  Q_OBJECT
  Q_PROPERTY(bool normalize_matrix MEMBER normalize_matrix)
  Q_PROPERTY(bool voice_control MEMBER voice_control)
  Q_PROPERTY(bool expand_stereo MEMBER expand_stereo)
  Q_PROPERTY(float center_level MEMBER center_level)
  Q_PROPERTY(float side_level MEMBER side_level)
  Q_PROPERTY(float back_level MEMBER back_level)
  Q_PROPERTY(float lfe_level MEMBER lfe_level)
  Q_PROPERTY(float gain MEMBER gain)

 public:
  bool normalize_matrix = true;  // no output can exceed the input's full scale
  bool voice_control = true;     // a centre from the middle of a stereo source
  bool expand_stereo = true;     // surround from the difference of a stereo source
  float center_level = 1.0f;
  float side_level = 1.0f;
  float back_level = 1.0f;
  float lfe_level = 1.0f;
  float gain = 1.0f;

  // The output pin's format and speaker mask are set before. False unless both pins are
  // AD_LINEAR32F with 1 to 8 channels.
  bool Init(TAudioProcessor& processor) override;
  void Filter(TAudioSender Sender) override;
  void UnInit() override {}

  // Input position by output position, fixed by Init.
  const TMixMatrix& matrix() const { return M; }

 private:
  TMixMatrix M{};
  const TDspKernels* FKernels = nullptr;
};
