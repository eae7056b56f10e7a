// libFuzzer entry of the outside-codec wrappers.
#include "fuzz/CodecWrapperFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzCodecWrappers(data, size);
}
