#pragma once
// A virtual drive folder behind the pass-through interface.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/scsi/PassThrough.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualRecorder.h"

namespace fenwix::platform::vrec {

class VirtualScsiDevice final : public IScsiDevice {
 public:
  // Throws EQelIoError / EQelBadInput for a folder without a usable model, EQelIoError
  // ("in use") when an exclusive open finds the drive held by another opener.
  VirtualScsiDevice(const std::string& folder, DeviceOpenMode mode);

  bool ScsiPassThroughDirect(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record) override;
  const PassThroughTransport& LastTransport() const override { return transport_; }
  uint32_t AlignmentMask() const override { return recorder_.Model().alignmentMask; }
  std::string BusType() const override { return recorder_.Model().busType; }
  std::string Path() const override { return recorder_.Folder(); }

  VirtualRecorder& Recorder() { return recorder_; }

 private:
  VirtualRecorder recorder_;
  std::optional<FileLock> exclusive_;
  std::mutex callLock_;  // one call at a time, so LastTransport belongs to it
  PassThroughTransport transport_;
};

// The recorder behind a device opened on a virtual drive folder; null for a real drive.
VirtualRecorder* RecorderOf(IScsiDevice& device);

}  // namespace fenwix::platform::vrec
