#include "platform/scsi/SgIoDevice.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fenwix::platform {

namespace {

constexpr uint8_t kDidTimeOut = 0x03;     // host status: the command timed out
constexpr uint8_t kDriverTimeout = 0x06;  // driver status (low nibble)
constexpr uint8_t kDriverSense = 0x08;    // driver status flag: sense is valid

int SystemIoctl(int fd, unsigned long request, sg_io_hdr_t* header) { return ::ioctl(fd, request, header); }

}  // namespace

sg_io_hdr_t BuildSgIoRequest(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record) {
  SCSI_PASS_THROUGH_DIRECT& spt = record.spt;
  sg_io_hdr_t h{};
  h.interface_id = 'S';
  switch (spt.DataIn) {
    case SCSI_IOCTL_DATA_IN: h.dxfer_direction = SG_DXFER_FROM_DEV; break;
    case SCSI_IOCTL_DATA_OUT: h.dxfer_direction = SG_DXFER_TO_DEV; break;
    default: h.dxfer_direction = SG_DXFER_NONE; break;
  }
  if (h.dxfer_direction != SG_DXFER_NONE) {
    h.dxfer_len = spt.DataTransferLength;
    h.dxferp = spt.DataBuffer;
  }
  h.cmd_len = uint8_t(std::min<size_t>(spt.CdbLength, sizeof spt.Cdb));
  h.cmdp = spt.Cdb;
  h.mx_sb_len = uint8_t(std::min<size_t>(sizeof record.ucSenseBuf, 32));
  h.sbp = record.ucSenseBuf;
  h.timeout = spt.TimeOutValue * 1000u;
  return h;
}

SgIoDevice::SgIoDevice(int fd, std::string path, uint32_t alignmentMask, std::string busType, SgIoctl ioctl)
    : fd_(fd),
      path_(std::move(path)),
      alignmentMask_(alignmentMask),
      busType_(std::move(busType)),
      ioctl_(ioctl ? std::move(ioctl) : SgIoctl(SystemIoctl)) {}

SgIoDevice::~SgIoDevice() {
  if (fd_ >= 0) ::close(fd_);
}

bool SgIoDevice::ScsiPassThroughDirect(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record) {
  transport_ = PassThroughTransport{};
  sg_io_hdr_t h = BuildSgIoRequest(record);
  int rc;
  do {
    rc = ioctl_(fd_, SG_IO, &h);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    transport_.error = errno;
    return false;
  }
  transport_.hostStatus = uint8_t(h.host_status);
  transport_.driverStatus = uint8_t(h.driver_status);
  if (h.host_status == kDidTimeOut || (h.driver_status & 0x0F) == kDriverTimeout) {
    transport_.timedOut = true;
    return false;
  }
  if (h.host_status != 0 || (h.driver_status & ~kDriverSense) != 0) return false;
  SCSI_PASS_THROUGH_DIRECT& spt = record.spt;
  spt.ScsiStatus = h.status;
  spt.SenseInfoLength = uint8_t(std::min<unsigned>(h.sb_len_wr, sizeof record.ucSenseBuf));
  // What was moved either way: a write whose data stayed behind is no success.
  if (h.dxfer_direction != SG_DXFER_NONE) spt.DataTransferLength = uint32_t(std::max(0, int(h.dxfer_len) - h.resid));
  return true;
}

uint32_t SysfsAlignmentMask(const std::string& sysBlockDir) {
  std::ifstream in(sysBlockDir + "/queue/dma_alignment");
  uint32_t mask = 0;
  if (in >> mask) return mask;
  return 0;
}

std::string SysfsBusType(const std::string& sysBlockDir) {
  std::error_code error;
  std::string device = std::filesystem::canonical(sysBlockDir + "/device", error).string();
  if (error) return "scsi";
  if (device.find("/usb") != std::string::npos) return "usb";
  if (device.find("/firewire") != std::string::npos || device.find("ieee1394") != std::string::npos) return "ieee1394";
  if (device.find("/ata") != std::string::npos) return "ata";
  return "scsi";
}

}  // namespace fenwix::platform
