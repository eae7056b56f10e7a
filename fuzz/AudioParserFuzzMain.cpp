// libFuzzer entry of one audio parser, named by FENWIX_FUZZ_ENTRY.
#include "fuzz/AudioParserFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FENWIX_FUZZ_ENTRY(data, size);
}
