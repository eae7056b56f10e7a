#pragma once
// How the drive layer opens a drive's device by its letter: the drive-letter table
// gives the device node or virtual drive folder, the pass-through layer opens it.
// Tests install their own opener (ScopedDeviceOpener) to reach a scripted device.

#include <functional>
#include <memory>
#include <string>

#include "platform/scsi/PassThrough.h"

using TDeviceOpener = std::function<std::unique_ptr<fenwix::platform::IScsiDevice>(
    char letter, fenwix::platform::DeviceOpenMode mode, std::string* error)>;

// Opens the device of a drive letter through the installed opener.
std::unique_ptr<fenwix::platform::IScsiDevice> OpenDriveDevice(char letter, fenwix::platform::DeviceOpenMode mode,
                                                               std::string* error = nullptr);

// The device node or folder of a drive letter ("/dev/sr0"); empty when unknown.
std::string GetMountedDeviceName(char letter);
// The drive map's bus number of a drive letter (1 SCSI, 2 IDE, 4 IEEE 1394, 7 USB, 0 unknown).
int GetDriveMapBusType(char letter);

class ScopedDeviceOpener {
 public:
  explicit ScopedDeviceOpener(TDeviceOpener opener);
  ~ScopedDeviceOpener();
  ScopedDeviceOpener(const ScopedDeviceOpener&) = delete;
  ScopedDeviceOpener& operator=(const ScopedDeviceOpener&) = delete;

 private:
  TDeviceOpener previous_;
};
