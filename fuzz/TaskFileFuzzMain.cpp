// libFuzzer entry of the Scheduler's task-file and work-item readers.
#include "fuzz/TaskFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzTaskFileReader(data, size);
}
