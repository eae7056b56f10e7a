// libFuzzer entry of the update check's version file.
#include "fuzz/UpdateVersionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzUpdateVersionFile(data, size);
}
