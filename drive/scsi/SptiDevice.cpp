#include "drive/scsi/SptiDevice.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "drive/scsi/DebugOutput.h"
#include "platform/base/QelError.h"

using fenwix::platform::SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER;

TSptiDevice::TSptiDevice(TAspi* parent, char dosLetter, int index) : FAspi(parent) {
  FInterface_Type = SIT_Spti;
  SetDosDevice(dosLetter);
  FIndex = index;
  FOnline = AcquireIoctlHandle();
  // No SCSI address on this system: the unit code is the letter, which names the mutex.
  SetAddress(0, 0, 0, 0);
  if (const int bus = GetDriveMapBusType(dosLetter); bus != 0) FBusType = bus;
  Refresh();
}

TSptiDevice::~TSptiDevice() {
  if (FAutorunDisabled) EnableAutorun();
  Unclaim_exclusive_use();
  ReleaseIoctlHandle();
}

uint32_t TSptiDevice::GetUnitCode() const { return uint32_t(std::toupper(static_cast<unsigned char>(FDosDevice))); }

namespace {

std::string TransportFailureText(const fenwix::platform::PassThroughTransport& t, uint32_t timeOutSec) {
  char text[160];
  if (t.timedOut)
    std::snprintf(text, sizeof text, "Transport error: the command timed out after %u s", unsigned(timeOutSec));
  else if (t.error != 0)
    std::snprintf(text, sizeof text, "Transport error: %s (errno %d)", std::strerror(t.error), t.error);
  else
    std::snprintf(text, sizeof text, "Transport error: host status %.2Xh, driver status %.2Xh", unsigned(t.hostStatus),
                  unsigned(t.driverStatus));
  return text;
}

}  // namespace

uint32_t TSptiDevice::PassThroughTimeOut(int timeOutMs) {
  // Twice the command's time-out, never below 30 s.
  return uint32_t(std::max(timeOutMs / 500, 30));
}

bool TSptiDevice::FastSendCommand(uint8_t* cdb, int timeOutMs, bool dirOut, void* data, uint32_t dataLen,
                                  uint8_t* senseBuf) {
  const int cdbLen = CdbLengthForOpcode(cdb[0]);
  fenwix::platform::IScsiDevice* handle = IoctlHandle();
  if (cdbLen == 0 || handle == nullptr) return false;
  if (dataLen == 0) data = nullptr;

  // A caller buffer that misses the drive's alignment goes through an aligned copy.
  TAspi32buff aligned;
  const bool copy = data != nullptr && (reinterpret_cast<uintptr_t>(data) & GetAlignmentMask()) != 0;
  if (copy) {
    if (!GetAlignedMem(aligned, dataLen, false)) {
      char text[96];
      std::snprintf(text, sizeof text, "Cannot allocate %u bytes in TSptiDevice.FastSendCommand", dataLen);
      throw EQelError(text);
    }
    if (dirOut) std::memcpy(aligned.AB_BufPointer, data, dataLen);
  }

  SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER record{};
  auto& spt = record.spt;
  spt.Length = sizeof(spt);
  spt.PathId = FHa;
  spt.TargetId = FId;
  spt.Lun = FLun;
  spt.CdbLength = uint8_t(cdbLen);
  spt.SenseInfoLength = sizeof(record.ucSenseBuf);
  spt.DataIn = data == nullptr ? fenwix::platform::SCSI_IOCTL_DATA_UNSPECIFIED
               : dirOut        ? fenwix::platform::SCSI_IOCTL_DATA_OUT
                               : fenwix::platform::SCSI_IOCTL_DATA_IN;
  spt.DataTransferLength = dataLen;
  spt.TimeOutValue = PassThroughTimeOut(timeOutMs);
  spt.DataBuffer = copy ? aligned.AB_BufPointer : data;
  spt.SenseInfoOffset = offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER, ucSenseBuf);
  std::memcpy(spt.Cdb, cdb, size_t(cdbLen));

  StampSubmit();
  const bool sent = handle->ScsiPassThroughDirect(record);
  StampComplete();

  bool ok = false;
  if (!sent) {
    // No status and no sense came back: the sense fields stay as they were, and the
    // transport's reason is what the details show.
    SetTransportFailure(TransportFailureText(handle->LastTransport(), spt.TimeOutValue));
  } else {
    SetTransportFailure({});
    FLastTransferLength = data != nullptr ? std::min(spt.DataTransferLength, dataLen) : 0;
    ok = SetSenseSpt(record);
    if (ok && dirOut && FLastTransferLength < dataLen) {
      // Good status for data that never reached the drive is no success.
      char text[96];
      std::snprintf(text, sizeof text, "Transport error: %u of %u bytes sent", unsigned(FLastTransferLength),
                    unsigned(dataLen));
      SetTransportFailure(text);
      ok = false;
    }
    if (senseBuf != nullptr) std::memcpy(senseBuf, record.ucSenseBuf, kSenseBufferSize);
    if (ok && copy && !dirOut) std::memcpy(data, aligned.AB_BufPointer, FLastTransferLength);
  }
  if (copy) FreeAlignedMem(aligned);
  return ok;
}

bool TSptiDevice::Refresh() {
  // The drive-letter layer has no cached identity: INQUIRY with the lengths some
  // drives insist on, in turn.
  static constexpr uint8_t kAllocations[] = {44, 56, 36, 96, 58};
  bool ok = false;
  for (uint8_t allocation : kAllocations) {
    uint8_t cdb[16] = {0x12, 0, 0, 0, allocation};
    FInqData.fill(0);
    if ((ok = FastSendCommand(cdb, 10000, false, FInqData.data(), 144, nullptr))) break;
  }
  if (!ok) {
    const int error = IoctlHandle() != nullptr ? IoctlHandle()->LastTransport().error : 0;
    char text[160];
    std::snprintf(text, sizeof text, "%s Error 0x%.8X - %s", "IOCTL_CDROM_GET_INQUIRY_DATA", unsigned(error),
                  error != 0 ? std::strerror(error) : "");
    DriveDebugOutput(text);
    return false;
  }
  ParseInquiry();
  if (GetExclusiveUseState() == DEU_EXTERNALLY_OWNED)
    FAcceptModeSense10 = true;
  else
    ProbeModeSense10();
  return true;
}

std::string TSptiDevice::DeviceIdentity() const { return GetMountedDeviceName(FDosDevice); }

std::string TSptiDevice::MountDevDeviceName() const {
  return IoctlHandle() != nullptr ? IoctlHandle()->Path() : std::string();
}

STORAGE_HOTPLUG_INFO TSptiDevice::HotplugInfo() const {
  STORAGE_HOTPLUG_INFO info;
  if (IoctlHandle() == nullptr) return info;
  info.Size = sizeof(info);
  info.MediaRemovable = 1;
  info.DeviceHotplug = GetBusType() == 7 || GetBusType() == 4 ? 1 : 0;
  return info;
}
