// libFuzzer entry of the media input file.
#include "fuzz/AvInputFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzAvInputFile(data, size);
}
