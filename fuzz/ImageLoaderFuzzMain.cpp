// libFuzzer entry of one still-image loader family, named by FENWIX_FUZZ_ENTRY.
#include "fuzz/ImageLoaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FENWIX_FUZZ_ENTRY(data, size);
}
