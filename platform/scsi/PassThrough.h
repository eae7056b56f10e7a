#pragma once
// SCSI pass-through as the drive layer's SPTI transport expects it: a device opened
// by drive letter or path, and one call that sends a command record and answers
// with the SCSI status and sense in the record. Behind it: SG_IO on /dev/sr* for a
// real drive, or the virtual recorder for a virtual drive folder.

#include <cstdint>
#include <memory>
#include <string>

namespace fenwix::platform {

// Data direction of a pass-through record (the values of the Windows record).
constexpr uint8_t SCSI_IOCTL_DATA_OUT = 0;
constexpr uint8_t SCSI_IOCTL_DATA_IN = 1;
constexpr uint8_t SCSI_IOCTL_DATA_UNSPECIFIED = 2;

// The direct pass-through record: the caller's buffer is used in place.
struct SCSI_PASS_THROUGH_DIRECT {
  uint16_t Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
  uint8_t ScsiStatus = 0;  // out
  uint8_t PathId = 0;
  uint8_t TargetId = 0;
  uint8_t Lun = 0;
  uint8_t CdbLength = 0;
  uint8_t SenseInfoLength = 0;  // in: room for sense; out: sense bytes written
  uint8_t DataIn = SCSI_IOCTL_DATA_UNSPECIFIED;
  uint32_t DataTransferLength = 0;  // in: buffer length; out: bytes moved
  uint32_t TimeOutValue = 0;        // seconds
  void* DataBuffer = nullptr;
  uint32_t SenseInfoOffset = 0;  // offset of the sense buffer from the record's start
  uint8_t Cdb[16] = {};
};

// The record followed by its sense buffer, as the SPTI transport sends it.
struct SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER {
  SCSI_PASS_THROUGH_DIRECT spt;
  uint32_t Filler = 0;
  uint8_t ucSenseBuf[32] = {};
};

// What the transport itself saw, beside the SCSI status in the record.
struct PassThroughTransport {
  int error = 0;             // errno of a failed call, 0 otherwise
  bool timedOut = false;     // the command did not finish within TimeOutValue
  uint8_t hostStatus = 0;    // SG_IO host status (0 = clean)
  uint8_t driverStatus = 0;  // SG_IO driver status (0 = clean, sense flags aside)
};

// An open optical device. Reached by several threads of one program through one handle.
class IScsiDevice {
 public:
  virtual ~IScsiDevice() = default;

  // Sends the command. True when the command reached the device and came back with
  // a clean transport; the SCSI status (0 good, 2 check condition) and the sense are
  // then in the record. False for a transport failure (see LastTransport), which
  // leaves the sense buffer untouched.
  virtual bool ScsiPassThroughDirect(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record) = 0;

  virtual const PassThroughTransport& LastTransport() const = 0;

  // Buffer alignment the device needs (a mask: 0, 1, 15, 31 ...).
  virtual uint32_t AlignmentMask() const = 0;
  // "usb", "ata", "scsi", "ieee1394", "sata" or "virtual".
  virtual std::string BusType() const = 0;
  // The device node or virtual drive folder.
  virtual std::string Path() const = 0;
};

// How a device is opened. Exclusive fails while another opener holds it exclusively
// or while a real drive's disc is mounted.
enum class DeviceOpenMode { Shared, Exclusive };

// Opens "/dev/srN" (SG_IO) or a virtual drive folder. Null with a reason on failure.
std::unique_ptr<IScsiDevice> OpenScsiDevice(const std::string& path, DeviceOpenMode mode, std::string* error = nullptr);

}  // namespace fenwix::platform
