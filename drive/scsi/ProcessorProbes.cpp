#include "drive/scsi/ProcessorProbes.h"

#include <sys/utsname.h>

#include <cstring>

namespace {

constexpr uint16_t kArchIa64 = 6;
constexpr uint16_t kArchAmd64 = 9;

uint16_t ReadArchitecture() {
  utsname name{};
  if (uname(&name) != 0) return 0;
  if (std::strcmp(name.machine, "x86_64") == 0) return kArchAmd64;
  if (std::strcmp(name.machine, "ia64") == 0) return kArchIa64;
  return 0;
}

}  // namespace

uint16_t GetNativeProcessorArchitecture() {
  static const uint16_t arch = ReadArchitecture();
  return arch;
}

bool IsIA64System() { return GetNativeProcessorArchitecture() == kArchIa64; }
bool IsX64System() { return GetNativeProcessorArchitecture() == kArchAmd64; }
bool IsWow64() { return false; }
