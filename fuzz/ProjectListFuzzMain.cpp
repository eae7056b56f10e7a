// libFuzzer entry of the project-list reader.
#include "fuzz/ProjectListFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzProjectListReader(data, size);
}
