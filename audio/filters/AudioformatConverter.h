#pragma once
// Interleaved PCM (AD_PCM8S to AD_PCM64F) to the planar float working format
// AD_LINEAR32F, or back. The output pin's format, set before Init, names the target.

#include "audio/core/AudioFilterBase.h"
#include "audio/filters/AudioConverterKernels.h"

class TAudioformatConverter : public TAudioFilterBase {
  Q_OBJECT

 public:
  bool Init(TAudioProcessor& processor) override;
  void Filter(TAudioSender Sender) override;
  void UnInit() override {}

 private:
  TPcmToFloatKernel FToFloat = nullptr;
  TFloatToPcmKernel FFromFloat = nullptr;
};
