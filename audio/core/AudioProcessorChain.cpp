#include "audio/core/AudioProcessorChain.h"

TAudioProcessor& TAudioProcessorChain::Add() { return *FStages.emplace_back(std::make_unique<TAudioProcessor>()); }

bool TAudioProcessorChain::Init() {
  for (std::size_t i = 0; i < FStages.size(); ++i) {
    TAudioProcessor& stage = *FStages[i];
    if (i > 0) {
      TAudioProcessor& previous = *FStages[i - 1];
      TAudioIO& in = stage.Audio_In();
      previous.Audio_Out().PostData = [&in](TAudioSender Sender, TAudioIO& Src) { in.Submit(Sender, Src); };
      in.Assign(previous.Audio_Out());
      in.set_own_buffer(false);
    }
    if (!stage.Init()) return false;
  }
  return true;
}

void TAudioProcessorChain::Submit(TAudioSender Sender, const void* data, int32_t n) {
  if (TAudioIO* in = in_pin()) in->Submit_buffer(Sender, data, n);
}

void TAudioProcessorChain::Flush(TAudioSender Sender) {
  for (const auto& stage : FStages) {
    TAudioFilterBase* filter = stage->filter();
    if (filter && !filter->ByPass()) filter->Flush(Sender);
  }
}
