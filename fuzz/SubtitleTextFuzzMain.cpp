// libFuzzer entry of the text subtitle readers.
#include "fuzz/SubtitleTextFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzSubtitleTextReaders(data, size);
}
