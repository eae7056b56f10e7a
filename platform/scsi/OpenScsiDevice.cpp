#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/QelError.h"
#include "platform/scsi/PassThrough.h"
#include "platform/scsi/SgIoDevice.h"
#include "platform/scsi/VirtualScsiDevice.h"

namespace fenwix::platform {

std::unique_ptr<IScsiDevice> OpenScsiDevice(const std::string& path, DeviceOpenMode mode, std::string* error) {
  auto failed = [&](const std::string& reason) -> std::unique_ptr<IScsiDevice> {
    if (error) *error = reason;
    return nullptr;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    if (!std::filesystem::exists(std::filesystem::path(path) / "model.json", ec))
      return failed(path + " is not a virtual drive (no model.json)");
    try {
      return std::make_unique<vrec::VirtualScsiDevice>(path, mode);
    } catch (const EQelError& e) {
      return failed(e.what());
    }
  }
  // O_NONBLOCK: opening must not wait for a disc; O_EXCL fails while the disc is mounted
  // or another program holds the drive exclusively.
  int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC | (mode == DeviceOpenMode::Exclusive ? O_EXCL : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), (flags & ~O_RDWR) | O_RDONLY);
  if (fd < 0) return failed(path + ": " + std::strerror(errno));
  std::string sysBlock = "/sys/block/" + std::filesystem::path(path).filename().string();
  return std::make_unique<SgIoDevice>(fd, path, SysfsAlignmentMask(sysBlock), SysfsBusType(sysBlock));
}

}  // namespace fenwix::platform
