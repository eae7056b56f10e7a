#include "platform/scsi/DevicePlace.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/vrec/StateFiles.h"

namespace fenwix::platform {

UniqueFd OpenDevicePlace(const std::string& path, std::string* error) {
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(path, ec);
  const std::string file = folder ? vrec::DriveFiles{path}.Claim() : path;
  // Read-only: closing it is no write that would have the device probed again. A node
  // is never created, and opening it waits for no disc.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (folder ? O_CREAT | O_NOFOLLOW : O_NONBLOCK);
  UniqueFd fd(::open(file.c_str(), flags, 0644));
  if (!fd.valid() && error) *error = file + ": " + std::strerror(errno);
  return fd;
}

}  // namespace fenwix::platform
