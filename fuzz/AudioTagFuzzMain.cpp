// libFuzzer entry of the audio tag readers.
#include "fuzz/AudioTagFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzAudioTags(data, size);
}
