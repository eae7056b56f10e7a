// libFuzzer entry of the VobSub reader.
#include "fuzz/VobSubFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzVobSubReader(data, size);
}
