#pragma once
// The file on which runs claim a drive, seen alike by every user and runtime folder:
// the device node of a real drive (where the system's own tools look for an flock on a
// device in use), the claim file in a virtual drive's folder.

#include <string>

#include "platform/ipc/UniqueFd.h"

namespace fenwix::platform {

// Opens it read-only (a virtual drive's claim file is made when missing); invalid,
// with the reason in error, when it cannot be opened.
UniqueFd OpenDevicePlace(const std::string& path, std::string* error = nullptr);

}  // namespace fenwix::platform
