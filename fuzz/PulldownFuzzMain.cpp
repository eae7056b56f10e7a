// libFuzzer entry of the pulldown.
#include "fuzz/PulldownFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzPulldown(data, size); }
