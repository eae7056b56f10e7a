// libFuzzer entry of the AAC decoder.
#include "fuzz/AacDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzAacDecoder(data, size); }
