// libFuzzer entry of the raw video decoder.
#include "fuzz/RawVideoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRawVideoDecoder(data, size);
}
