#include "platform/scsi/VirtualScsiDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/base/QelError.h"

namespace fenwix::platform::vrec {

VirtualScsiDevice::VirtualScsiDevice(const std::string& folder, DeviceOpenMode mode) : recorder_(folder) {
  DriveFiles files{folder};
  if (mode == DeviceOpenMode::Exclusive) {
    FileLock lock = FileLock::TryExclusive(files.Exclusive());
    if (!lock.Held()) throw EQelIoError("the drive " + folder + " is in use by another program");
    exclusive_.emplace(std::move(lock));
  }
}

bool VirtualScsiDevice::ScsiPassThroughDirect(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record) {
  std::lock_guard guard(callLock_);
  SCSI_PASS_THROUGH_DIRECT& spt = record.spt;
  transport_ = PassThroughTransport{};
  size_t cdbLength = std::min<size_t>(spt.CdbLength, sizeof spt.Cdb);
  DataDirection direction = spt.DataIn == SCSI_IOCTL_DATA_IN    ? DataDirection::In
                            : spt.DataIn == SCSI_IOCTL_DATA_OUT ? DataDirection::Out
                                                                : DataDirection::None;
  std::span<uint8_t> buffer;
  if (direction != DataDirection::None && spt.DataBuffer && spt.DataTransferLength > 0)
    buffer = std::span<uint8_t>(static_cast<uint8_t*>(spt.DataBuffer), spt.DataTransferLength);
  if (recorder_.Model().alignmentMask &&
      (reinterpret_cast<uintptr_t>(spt.DataBuffer) & recorder_.Model().alignmentMask)) {
    transport_.error = EINVAL;  // as the kernel refuses a misaligned direct transfer
    return false;
  }
  ExecuteResult result;
  try {
    result =
        recorder_.Execute(std::span<const uint8_t>(spt.Cdb, cdbLength), direction, buffer, spt.TimeOutValue * 1000u);
  } catch (const EQelError&) {
    transport_.error = EIO;  // the drive folder could not be read or written: as a dead device
    return false;
  }
  if (result.transportError) {
    transport_.error = result.transportError;
    return false;
  }
  if (result.timedOut) {
    transport_.timedOut = true;
    transport_.error = ETIMEDOUT;
    return false;
  }
  spt.ScsiStatus = result.status;
  if (direction != DataDirection::None) spt.DataTransferLength = result.transferred;
  size_t room = std::min<size_t>(spt.SenseInfoLength, sizeof record.ucSenseBuf);
  size_t senseLength = std::min(room, result.sense.size());
  if (senseLength) std::memcpy(record.ucSenseBuf, result.sense.data(), senseLength);
  spt.SenseInfoLength = uint8_t(senseLength);
  return true;
}

VirtualRecorder* RecorderOf(IScsiDevice& device) {
  auto* virtualDevice = dynamic_cast<VirtualScsiDevice*>(&device);
  return virtualDevice ? &virtualDevice->Recorder() : nullptr;
}

}  // namespace fenwix::platform::vrec
