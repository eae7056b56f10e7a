// libFuzzer entry of the file-system reader.
#include "fuzz/SparseImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzFileSystemReader(data, size);
}
