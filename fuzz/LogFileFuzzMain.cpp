// libFuzzer entry of the log file.
#include "fuzz/LogFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzLogFileReplace(data, size);
}
