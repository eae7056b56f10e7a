#include "drive/scsi/AbstractDevice.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ipc/NamedMutex.h"
#include "drive/scsi/TransportRecords.h"
#include "foundation/system/FileHelpers.h"

using fenwix::platform::SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER;

namespace {

// What malloc hands out without help on this system.
constexpr uint32_t kHeapAlignment = alignof(std::max_align_t);
constexpr int kIntfTimeOutMs = 360000;

int64_t CounterMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Printable(const uint8_t* p, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    if (p[i] > 31) out += char(p[i]);
  return out;
}

void PadTo(std::string& s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
}

std::string Format(const char* fmt, auto... args) {
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string out(size_t(std::max(n, 0)), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

}  // namespace

TAbstractDevice::TAbstractDevice() = default;

TAbstractDevice::~TAbstractDevice() {
  // Ends exclusive use and gives autorun back before the mutex goes.
  if (FFsCtlLock || FMtx) Unclaim_exclusive_use();
  if (FAutorunDisabled) EnableAutorun();
}

// --- sending -------------------------------------------------------------------

bool TAbstractDevice::FastSendBufCommand(uint8_t* cdb, const TAspi32buff& buff, bool dirOut, int timeOutMs,
                                         uint8_t* senseBuf) {
  return FastSendCommand(cdb, timeOutMs, dirOut, buff.AB_BufPointer, buff.AB_BufLen, senseBuf);
}

int32_t TAbstractDevice::IntfSendCommand(uint8_t* cdb, bool dirOut, void* data, uint32_t dataLen, uint8_t* senseBuf) {
  return FastSendCommand(cdb, kIntfTimeOutMs, dirOut, data, dataLen, senseBuf) ? -1 : 0;
}

void TAbstractDevice::SetMesureCmdTime(bool v) {
  FMesureCmdTime = v;
  if (!v) FCmdSubmitTime = FCmdCompleteTime = 0;
}

void TAbstractDevice::StampSubmit() {
  if (FMesureCmdTime) FCmdSubmitTime = CounterMicroseconds();
}

void TAbstractDevice::StampComplete() {
  if (FMesureCmdTime) FCmdCompleteTime = CounterMicroseconds();
}

bool TAbstractDevice::SendWithRetry(uint8_t* cdb, int timeOutMs, uint8_t retryByte1) {
  if (SendNoData(cdb, timeOutMs)) return true;
  cdb[1] = retryByte1;
  return SendNoData(cdb, timeOutMs);
}

// --- sense ---------------------------------------------------------------------

void TAbstractDevice::TakeSense(const uint8_t* buf) {
  FSense.Key = buf[2] & 0x0F;
  FSense.Asc = buf[12];
  FSense.AscQ = buf[13];
  FSenseCommandSpecificInfo = uint8_t(ReadBigEndianLongWord(buf + 8));
  FFieldReplaceableUnitCode = buf[14];
  FSenseAdditionnalLength = buf[7];
  FSenseInfo = int32_t(ReadBigEndianLongWord(buf + 3));
  FSense.KeySpecific = ReadBigEndian24(buf + 15);
}

void TAbstractDevice::SetDwSense(uint32_t v) {
  FSense.Key = uint8_t(v >> 16);
  FSense.Asc = uint8_t(v >> 8);
  FSense.AscQ = uint8_t(v);
}

std::string TAbstractDevice::GetSenseDetails() const {
  if (!FTransportFailure.empty()) return FTransportFailure;
  return Format("Code %.2x %.2x %.2x [%s]", FSense.Key, FSense.Asc, FSense.AscQ, FSense.Text().c_str());
}

bool TAbstractDevice::LastCommandTimedOut() const {
  return !FTransportFailure.empty() && FIoctlHandle && FIoctlHandle->LastTransport().timedOut;
}

bool TAbstractDevice::SetSenseSpt(const SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record) {
  const bool ok = record.spt.ScsiStatus == 0;
  const uint32_t senseOffset = record.spt.SenseInfoOffset;
  if (!ok && record.spt.SenseInfoLength != 0 && senseOffset > 43 &&
      senseOffset == offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER, ucSenseBuf))
    TakeSense(record.ucSenseBuf);
  else
    ClearSenseCodes();
  return ok;
}

bool TAbstractDevice::SetSense(const TSRB_ExecSCSICmd& srb) {
  const bool ok = srb.SRB_Status == SS_COMP;
  const uint8_t response = srb.SenseArea[0] & 0x7F;
  if (ok && response != 0x70 && response != 0x71)
    ClearSenseCodes();
  else
    TakeSense(srb.SenseArea);
  return ok;
}

bool TAbstractDevice::SetSenseCmd(const TDIOC_CMD_WITH_BUFFER& cmd) {
  const bool ok = cmd.Status == 1;
  if (ok)
    ClearSenseCodes();
  else
    TakeSense(cmd.SenseArea);
  return ok;
}

bool TAbstractDevice::SetDirectSenseCmd(const TQel_DIRECT_CMD& cmd) {
  if (cmd.bSenseValid)
    TakeSense(cmd.SenseBuffer);
  else
    ClearSenseCodes();
  return cmd.SrbStatus == 1;
}

bool TAbstractDevice::SetSensefromSenseBuffer(const uint8_t* senseBuffer, uint8_t status) {
  const bool ok = status < 2 || status == 0x12;
  const uint8_t response = senseBuffer[0] & 0x7F;
  if (ok && response != 0x70 && response != 0x71)
    ClearSenseCodes();
  else
    TakeSense(senseBuffer);
  return ok;
}

// --- aligned buffers -------------------------------------------------------------

bool TAbstractDevice::GetAlignedMem(TAspi32buff& mem) {
  mem.AB_BufPointer = nullptr;
  mem.AB_Reserved = nullptr;
  if (mem.AB_BufLen == 0) return false;
  const uint32_t mask = GetAlignmentMask();
  if (mask < kHeapAlignment) {
    mem.AB_BufPointer = static_cast<uint8_t*>(std::malloc(mem.AB_BufLen));
  } else {
    auto* raw = static_cast<uint8_t*>(std::malloc(size_t(mask) + mem.AB_BufLen));
    if (raw == nullptr) return false;
    mem.AB_Reserved = raw;
    // Aligned by stepping into the block, so the pointer keeps pointing into it.
    mem.AB_BufPointer = raw + ((uintptr_t{0} - reinterpret_cast<uintptr_t>(raw)) & uintptr_t(mask));
  }
  if (mem.AB_BufPointer != nullptr && mem.AB_ZeroFill) std::memset(mem.AB_BufPointer, 0, mem.AB_BufLen);
  return mem.AB_BufPointer != nullptr;
}

bool TAbstractDevice::GetAlignedMem(TAspi32buff& mem, uint32_t size, bool zeroFill) {
  mem.AB_BufLen = size;
  mem.AB_ZeroFill = zeroFill ? 1 : 0;
  return GetAlignedMem(mem);
}

bool TAbstractDevice::FreeAlignedMem(TAspi32buff& mem) {
  std::free(mem.AB_Reserved != nullptr ? mem.AB_Reserved : mem.AB_BufPointer);
  mem.AB_Reserved = nullptr;
  mem.AB_BufPointer = nullptr;
  return true;
}

// --- identity --------------------------------------------------------------------

void TAbstractDevice::ParseInquiry() {
  const uint8_t* d = FInqData.data();
  FVendorID = Printable(d + 8, 8);
  FProductId = Printable(d + 16, 16);
  FProductRev = Printable(d + 32, 4);
  const int end = std::min(d[4] + 5, 56);
  FFwDate = end > 36 ? std::string(reinterpret_cast<const char*>(d + 36), size_t(end - 36)) : "";
  FDevType = d[0] & 0x1F;
}

bool TAbstractDevice::Refresh() {
  uint8_t cdb[16] = {0x12, 0, 0, 0, 0xF0};
  FInqData.fill(0);
  if (!FastSendCommand(cdb, 8000, false, FInqData.data(), kInquiryDataSize, nullptr)) return false;
  ParseInquiry();
  ProbeModeSense10();
  return true;
}

bool TAbstractDevice::ProbeModeSense10() {
  TAspi32buff buf;
  if (!GetAlignedMem(buf, 240, true)) return false;
  uint8_t cdb[16] = {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x00, 0xF0};
  FAcceptModeSense10 = FastSendCommand(cdb, 8000, false, buf.AB_BufPointer, 240, nullptr);
  FreeAlignedMem(buf);
  return FAcceptModeSense10;
}

bool TAbstractDevice::QueryStorageProperties(fenwix::platform::IScsiDevice* handle) {
  FAlignmentMask = std::max<uint32_t>(FAlignmentMask, 15);
  std::unique_ptr<fenwix::platform::IScsiDevice> opened;
  if (handle == nullptr) {
    opened = OpenDriveDevice(FDosDevice, fenwix::platform::DeviceOpenMode::Shared);
    if (!opened) return false;
    handle = opened.get();
  }
  FAlignmentMask = handle->AlignmentMask();
  const std::string bus = handle->BusType();
  // The Windows storage bus numbers.
  if (bus == "scsi")
    FBusType = 1;
  else if (bus == "ata")
    FBusType = 3;
  else if (bus == "ieee1394")
    FBusType = 4;
  else if (bus == "usb")
    FBusType = 7;
  else if (bus == "sata")
    FBusType = 11;
  else
    FBusType = 0;
  return true;
}

void TAbstractDevice::SetDosDevice(char value) {
  if (value == FDosDevice) return;
  FDosDevice = value;
  QueryStorageProperties(nullptr);
}

uint32_t TAbstractDevice::GetUnitCode() const {
  return (uint32_t(FPort) << 24) | (uint32_t(FHa) << 16) | (uint32_t(FId) << 8) | (uint32_t(FLun & 15) << 4) |
         uint32_t(FBusType & 15);
}

bool TAbstractDevice::UnitMatchesLetter(char letter) const { return letter != 0 && letter == FDosDevice; }

std::string TAbstractDevice::BusTypeName() const {
  static const char* const kNames[] = {"",    "Scsi",          "Ide", "Ata",  "Firewire",
                                       "Ssa", "Fibre channel", "Usb", "Raid", "iScsi",
                                       "Sas", "Serial Ata",    "Sd",  "Mmc",  "Max"};
  const int bus = GetBusType();
  return bus >= 0 && bus < int(std::size(kNames)) ? kNames[bus] : "";
}

std::string TAbstractDevice::UnitString(bool withAddress) const {
  const std::string vendor = Trim(FVendorID), product = Trim(FProductId);
  const bool identity = !vendor.empty() || !product.empty();
  const std::string letter(1, FDosDevice);
  std::string s;
  if (withAddress) s = Format("%.1d:%.1d:%.1d - ", FHa, FId, FLun);
  if (FDosDevice == 0)
    s += Format("%s %s %s", vendor.c_str(), product.c_str(), FProductRev.c_str());
  else if (identity)
    s += Format("%s %s %s [%s]", vendor.c_str(), product.c_str(), FProductRev.c_str(), letter.c_str());
  else
    s += Format("Device in use [%s]", letter.c_str());
  const std::string bus = BusTypeName();
  if (!bus.empty()) s += " (" + bus + ")";
  return s;
}

std::string TAbstractDevice::EndUserFriendlyUnitString() const {
  const std::string letter = FDosDevice != 0 ? std::string(1, FDosDevice) : "-";
  std::string s =
      Format("[%s] %s %s %s", letter.c_str(), Trim(FVendorID).c_str(), Trim(FProductId).c_str(), FProductRev.c_str());
  const std::string bus = BusTypeName();
  if (!bus.empty()) s += " (" + bus + ")";
  return s;
}

namespace {

std::string StatusSuffix(TAbstractDevice& d) {
  switch (d.ExclusiveUseState()) {
    case DEU_EXTERNALLY_OWNED: return " [Used by " + d.ExclusiveUseOwner() + "]";
    case DEU_INTERNALLY_OWNED: return " [Exclusive use]";
    default: return "";
  }
}

}  // namespace

std::string TAbstractDevice::UnitStringWithStatus(bool withAddress) {
  return UnitString(withAddress) + StatusSuffix(*this);
}

std::string TAbstractDevice::EndUserFriendlyUnitStringWithStatus() {
  return EndUserFriendlyUnitString() + StatusSuffix(*this);
}

std::string TAbstractDevice::UnitStringForDB() const {
  std::string s = FVendorID + FProductId;
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string TAbstractDevice::UnitStringForNewDb() const {
  // Built in place: GCC 12 warns falsely about the temporaries of nested concatenations.
  std::string s = FVendorID;
  PadTo(s, 8);
  s += FProductId;
  PadTo(s, 24);
  s += FProductRev;
  PadTo(s, 28);
  return s;
}

bool TAbstractDevice::RefreshOnlineStatus() {
  if (FDosDevice != 0)
    FOnline = GetCdromDriveLetters().contains(QChar(std::toupper(static_cast<unsigned char>(FDosDevice))));
  return FOnline;
}
