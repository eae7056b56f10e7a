#pragma once
// Operating-system facts: the system description, the local time bias, free space
// and the processor affinity of the process.

#include <QString>
#include <cstdint>
#include <optional>

namespace fenwix::platform {

// "Linux <release> (<distribution>)".
QString OsDescription();

// Minutes to add to local time to get UTC now (-tm_gmtoff / 60).
int LocalTimeBiasMinutes();

// Bytes available to an unprivileged caller on the file system holding path
// (f_bavail x f_frsize); nothing when it cannot be read.
std::optional<int64_t> FreeBytesAvailable(const QString& path);

// The processors the calling thread may run on, as a bit mask of the first 64; 0 on failure.
uint64_t ProcessAffinityMask();
// Restricts the calling thread to the processors of mask.
bool SetThreadAffinityMask(uint64_t mask);

}  // namespace fenwix::platform
