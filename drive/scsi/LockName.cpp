#include "drive/scsi/LockName.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

bool Allowed(char c) {
  return c == ',' || c == '-' || c == '.' || (c >= '0' && c <= ':') || c == ';' || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z');
}

}  // namespace

std::string MakeLockName(const std::string& programFileName, int pid) {
  char number[16];
  std::snprintf(number, sizeof number, "_%.6d", pid);
  std::string name;
  for (char c : programFileName + number)
    if (Allowed(c)) name += c;
  if (name.size() > 63) name.resize(63);
  return name;
}

std::string ProgramLockName() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return MakeLockName(ec ? std::string() : exe.filename().string(), int(getpid()));
}
