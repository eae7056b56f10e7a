#pragma once
// A real drive through the Linux SG_IO ioctl. The ioctl call is injectable so that the
// request building and the reading of its completion can be checked without hardware.

#include <scsi/sg.h>

#include <functional>
#include <string>

#include "platform/scsi/PassThrough.h"

namespace fenwix::platform {

using SgIoctl = std::function<int(int fd, unsigned long request, sg_io_hdr_t* header)>;

// The SG_IO request for a pass-through record (cmd, data and sense buffers in place).
sg_io_hdr_t BuildSgIoRequest(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record);

class SgIoDevice final : public IScsiDevice {
 public:
  // Takes ownership of fd (closed on destruction when >= 0).
  SgIoDevice(int fd, std::string path, uint32_t alignmentMask, std::string busType, SgIoctl ioctl = {});
  ~SgIoDevice() override;
  SgIoDevice(const SgIoDevice&) = delete;
  SgIoDevice& operator=(const SgIoDevice&) = delete;

  bool ScsiPassThroughDirect(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record) override;
  const PassThroughTransport& LastTransport() const override { return transport_; }
  uint32_t AlignmentMask() const override { return alignmentMask_; }
  std::string BusType() const override { return busType_; }
  std::string Path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
  uint32_t alignmentMask_;
  std::string busType_;
  SgIoctl ioctl_;
  PassThroughTransport transport_;
};

// The DMA alignment mask and bus type of a block device ("sr0") read from sysfs.
uint32_t SysfsAlignmentMask(const std::string& sysBlockDir);
std::string SysfsBusType(const std::string& sysBlockDir);

}  // namespace fenwix::platform
