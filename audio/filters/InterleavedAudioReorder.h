#pragma once
// Moves interleaved samples into another speaker order. The caller reorders the output
// pin's channel list after the chain's Init (MCI_Reorder for waveOut, for example); each
// block is then rewritten in that order.

#include "audio/core/AudioFilterBase.h"

class TInterleavedAudioReorder : public TAudioFilterBase {
  Q_OBJECT

 public:
  bool Init(TAudioProcessor& processor) override;
  void Filter(TAudioSender Sender) override;
  void UnInit() override {}
};
