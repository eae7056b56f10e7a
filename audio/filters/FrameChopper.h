#pragma once
// Re-blocks planar samples into frames of frame_size for encoders (1152 for MPEG audio
// layers II and III, 1024 for AAC, 1536 for AC-3, 512 for DTS). A partial frame waits
// in the output pin; Flush posts it padded with silence.

#include "audio/core/AudioFilterBase.h"

class TFrameChopper : public TAudioFilterBase {
  Q_OBJECT
  Q_PROPERTY(int frame_size MEMBER frame_size)

 public:
  int frame_size = 1536;

  bool Init(TAudioProcessor& processor) override;
  void Filter(TAudioSender Sender) override;
  void Flush(TAudioSender Sender) override;
  void UnInit() override {}
};
