#pragma once
// A push-driven pipeline. Pushing a block into in_pin runs every stage synchronously
// on the calling thread; the last stage's output reaches the owner through the
// PostData of out_pin. Owners: add stages (filter_name, output format, parameters),
// describe in_pin, Init, set out_pin's PostData, push blocks, take what arrives
// (SetConsumedSamples on out_pin), Flush at the end of the stream.

#include <memory>
#include <vector>

#include "audio/core/AudioProcessor.h"

class TAudioProcessorChain {
 public:
  TAudioProcessor& Add();
  void Clear() { FStages.clear(); }
  int Count() const { return int(FStages.size()); }
  TAudioProcessor& Items(int index) const { return *FStages.at(index); }

  // Links each stage's input to the previous output and initialises the stages in
  // order; false at the first stage that fails (later ones stay uninitialised).
  bool Init();
  // Pushes n samples into the first stage.
  void Submit(TAudioSender Sender, const void* data, int32_t n);
  // Flushes every active filter in order, so what each one holds runs through the
  // later stages before they are flushed in turn.
  void Flush(TAudioSender Sender);

  // Null for an empty chain.
  TAudioIO* in_pin() const { return FStages.empty() ? nullptr : &FStages.front()->Audio_In(); }
  TAudioIO* out_pin() const { return FStages.empty() ? nullptr : &FStages.back()->Audio_Out(); }

 private:
  std::vector<std::unique_ptr<TAudioProcessor>> FStages;
};
