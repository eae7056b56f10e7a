// libFuzzer entry of the menu template reader.
#include "fuzz/MenuTemplateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzMenuTemplate(data, size);
}
