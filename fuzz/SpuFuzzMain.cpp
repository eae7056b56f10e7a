// libFuzzer entry of the DVD sub-picture decoder.
#include "fuzz/SpuFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzSpuDecoder(data, size); }
