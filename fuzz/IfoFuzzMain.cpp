// libFuzzer entry of the IFO reader.
#include "fuzz/IfoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzIfoReader(data, size); }
