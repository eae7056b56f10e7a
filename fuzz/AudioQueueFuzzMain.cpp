// libFuzzer entry of the decoded-audio queues.
#include "fuzz/AudioQueueFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzAudioQueues(data, size);
}
