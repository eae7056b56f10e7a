#include "drive/scsi/DeviceOpener.h"

#include <mutex>
#include <utility>

#include "platform/drives/DriveLetterTable.h"

namespace {

std::mutex& OpenerLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<fenwix::platform::IScsiDevice> OpenByTable(char letter, fenwix::platform::DeviceOpenMode mode,
                                                           std::string* error) {
  const std::string path = GetMountedDeviceName(letter);
  if (path.empty()) {
    if (error != nullptr) *error = "No device is known for this drive letter";
    return nullptr;
  }
  return fenwix::platform::OpenScsiDevice(path, mode, error);
}

TDeviceOpener& Opener() {
  static TDeviceOpener opener = OpenByTable;
  return opener;
}

}  // namespace

std::unique_ptr<fenwix::platform::IScsiDevice> OpenDriveDevice(char letter, fenwix::platform::DeviceOpenMode mode,
                                                               std::string* error) {
  TDeviceOpener opener;
  {
    std::lock_guard guard(OpenerLock());
    opener = Opener();
  }
  return opener(letter, mode, error);
}

std::string GetMountedDeviceName(char letter) {
  if (letter == 0) return {};
  const fenwix::platform::DriveLetterTable table;
  const auto entry = table.FindByLetter(letter);
  return entry ? entry->devicePath : std::string();
}

int GetDriveMapBusType(char letter) {
  if (letter == 0) return 0;
  const fenwix::platform::DriveLetterTable table;
  const auto entry = table.FindByLetter(letter);
  return entry ? entry->busType : 0;
}

ScopedDeviceOpener::ScopedDeviceOpener(TDeviceOpener opener) {
  std::lock_guard guard(OpenerLock());
  previous_ = std::exchange(Opener(), std::move(opener));
}

ScopedDeviceOpener::~ScopedDeviceOpener() {
  std::lock_guard guard(OpenerLock());
  Opener() = std::move(previous_);
}
