// How a drive is shared: the per-drive mutex, exclusive use, the shared device
// handle, autorun, the DMA mode on the registry.
#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/DebugOutput.h"
#include "drive/scsi/LockName.h"
#include "drive/scsi/AspiConnector.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/registry/Registry.h"
#include "platform/scsi/DevicePlace.h"

using fenwix::platform::DeviceOpenMode;
using fenwix::platform::NamedMutex;
using fenwix::platform::Registry;

// --- the drive mutex -------------------------------------------------------------

std::string DriveMutexNameFor(const std::string& devicePath) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(devicePath), QCryptographicHash::Sha1).toHex().toUpper();
  return "XRBT_" + digest.left(16).toStdString();
}

std::string TAbstractDevice::MutexName() const {
  if (const std::string identity = DeviceIdentity(); !identity.empty()) return DriveMutexNameFor(identity);
  char name[16];
  std::snprintf(name, sizeof name, "XRBT_%08X", unsigned(GetUnitCode()));
  return name;
}

void TAbstractDevice::SetAddress(uint8_t port, uint8_t ha, uint8_t id, uint8_t lun) {
  FPort = port;
  FHa = ha;
  FId = id;
  FLun = lun;
  if (FClaimed && FMtx) FMtx->Release();
  FClaimed = false;
  FMtx.reset();
  FReserveProblem.clear();
  const QString name = QString::fromStdString(MutexName());
  const std::string identity = DeviceIdentity();
  if (identity.empty()) {
    FMtx = NamedMutex::Create(name);
    return;
  }
  // The mutex of the user's runtime folder alone would let a run of another user, or
  // with another runtime folder, write the same disc: the claim is held on the drive.
  FMtx = NamedMutex::Create(name, fenwix::platform::OpenDevicePlace(identity, &FReserveProblem));
}

bool TAbstractDevice::TryToReserve() { return FMtx && fenwix::platform::WaitSucceeded(FMtx->Wait(0)); }

bool TAbstractDevice::ReleaseDevice() {
  if (!FMtx) return false;
  FMtx->Release();
  return true;
}

std::string TAbstractDevice::OwnLockName() const {
  if (const TAspi* parent = GetParent()) return parent->LockName();
  return ProgramLockName();
}

// --- exclusive use ------------------------------------------------------------------

TDeviceExclusiveUseState TAbstractDevice::GetExclusiveUseState() {
  if (FFsCtlLock) return DEU_INTERNALLY_OWNED;
  if (!TryToReserve()) return DEU_EXTERNALLY_OWNED;
  ReleaseDevice();
  return DEU_INACTIVE;
}

std::string TAbstractDevice::GetExclusiveUseOwner() {
  switch (GetExclusiveUseState()) {
    case DEU_EXTERNALLY_OWNED: return "Another software";
    case DEU_INTERNALLY_OWNED: return OwnLockName();
    default: return "Nobody";
  }
}

bool TAbstractDevice::Claim_exclusive_use(bool silentMode) {
  FClaimFailure.clear();
  // A claim held already is not taken twice, so one unclaim always ends it. The
  // mutex belongs to the thread that took it, and so does the claim.
  if (FClaimed && FClaimThread != std::this_thread::get_id()) {
    FClaimFailure = "The drive is used by another thread of this program";
    return false;
  }
  const bool tookMutex = !FClaimed;
  if (tookMutex) {
    if (!TryToReserve()) {
      FClaimFailure = FMtx || FReserveProblem.empty() ? "The drive is used by another program"
                                                      : "The drive cannot be reserved: " + FReserveProblem;
      return false;
    }
    FClaimed = true;
    FClaimThread = std::this_thread::get_id();
  }
  if (FFsCtlLock || silentMode) return true;

  // The exclusive open stands for dismounting and locking the volume: the system
  // refuses it while the disc is mounted or another program holds the drive.
  std::string error;
  FFsHandle = OpenDriveDevice(FDosDevice, DeviceOpenMode::Exclusive, &error);
  if (FFsHandle) {
    FFsCtlLock = true;
    return true;
  }
  FClaimFailure = error.empty() ? "The drive cannot be opened for exclusive use" : error;
  DriveDebugOutput("Claim_exclusive_use " + std::string(1, FDosDevice ? FDosDevice : '-') + ": " + FClaimFailure);
  if (tookMutex) {
    ReleaseDevice();
    FClaimed = false;
  }
  return false;
}

bool TAbstractDevice::Unclaim_exclusive_use() {
  if (FClaimed && FClaimThread != std::this_thread::get_id()) return false;
  if (FClaimed) {
    ReleaseDevice();
    FClaimed = false;
  }
  if (!FFsCtlLock) return FMtx != nullptr;
  FFsHandle.reset();
  FFsCtlLock = false;
  return true;
}

// --- the shared device-control handle and autorun --------------------------------------

bool TAbstractDevice::AcquireIoctlHandle() {
  if (FIoctlHandle) {
    ++FIoctlHandleUsageCount;
    return true;
  }
  FIoctlHandle = OpenDriveDevice(FDosDevice, DeviceOpenMode::Shared);
  if (!FIoctlHandle) return false;
  FIoctlHandleUsageCount = 1;
  return true;
}

bool TAbstractDevice::ReleaseIoctlHandle() {
  if (FIoctlHandleUsageCount <= 0) return false;
  if (--FIoctlHandleUsageCount == 0) FIoctlHandle.reset();
  return true;
}

// The kernel has no per-drive media-change notification switch: the state is kept
// so callers see what they asked for, and the handle is held as while it is off.
bool TAbstractDevice::DisableAutorun() {
  if (FAutorunDisabled) return true;
  FAutorunDisabled = AcquireIoctlHandle();
  return FAutorunDisabled;
}

bool TAbstractDevice::EnableAutorun() {
  if (!FAutorunDisabled) return true;
  FAutorunDisabled = false;
  ReleaseIoctlHandle();
  return true;
}

// --- DMA mode ---------------------------------------------------------------------------

namespace {

const DMA_entry kDmaTable[] = {
    {0xFFFFFFFF, 0, false, "DMA is not available on this bus type"},
    {0, 0, false, "Unspecified Mode"},
    {0x10, 0x18, false, "PIO Mode"},
    {0x1F, 0x20, false, "DMA Mode"},
    {0x20, 0x28, true, "DMA Mode 0"},
    {0x40, 0x50, true, "DMA Mode 1"},
    {0x80, 0xB0, true, "DMA Mode 2"},
    {0x100, 0x110, true, "Multiword DMA Mode 0"},
    {0x200, 0x210, true, "Multiword DMA Mode 1"},
    {0x400, 0x410, true, "Multiword DMA Mode 2"},
    {0x800, 0x810, true, "Ultra DMA mode 0"},
    {0x1000, 0x1010, true, "Ultra DMA mode 1"},
    {0x2000, 0x2010, true, "Ultra DMA mode 2 (ATA33)"},
    {0x4000, 0x4010, true, "Ultra DMA mode 3 (ATA50)"},
    {0x8000, 0x8010, true, "Ultra DMA mode 4 (ATA66)"},
    {0x10000, 0x10010, true, "Ultra DMA mode 5 (ATA100)"},
    {0x100000, 0x100010, true, "Ultra DMA mode 6 (ATA133)"},
};

constexpr int kIdeBus = 2;
const QString kChannelsKey = "\\SYSTEM\\CurrentControlSet\\Enum\\PCIIDE\\IDEChannel";
const QString kClassKey = "\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}\\%1";

struct TIdeNames {
  QString channel;  // "primary" / "secondary"
  QString device;   // "Master" / "Slave"
};

// The IDE channel key of step 1 ("...\IDEChannel\<name>\Device Parameters\Target<id>").
QString ChannelTargetKey(uint8_t ha, uint8_t id) {
  Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly(kChannelsKey)) return {};
  const QStringList names = reg.GetKeyNames();
  if (names.isEmpty()) return {};
  const QString name = (ha & 1) && names.size() >= 2 ? names[1] : names[0];
  return kChannelsKey + "\\" + name + "\\Device Parameters\\Target" + QString::number(id);
}

bool IsIdeTarget(const Registry& reg, const QString& typeName, const QString& modeName) {
  return reg.ValueExists(typeName) && reg.GetDataType(typeName) == fenwix::platform::REG_DWORD &&
         reg.ReadInteger(typeName) == 2 && reg.ValueExists(modeName);
}

}  // namespace

DMA_entry TAbstractDevice::GetDma() {
  try {
    return ReadDma();
  } catch (const fenwix::platform::ERegistryException&) {
    return kDmaTable[0];
  }
}

DMA_entry TAbstractDevice::ReadDma() {
  DMA_entry result = kDmaTable[0];
  if (GetBusType() != kIdeBus) return result;
  const TIdeNames names{(FHa & 1) ? "secondary" : "primary", (FId & 1) ? "Slave" : "Master"};
  bool found = false;
  Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);

  const QString target = ChannelTargetKey(FHa, FId);
  if (!target.isEmpty() && reg.OpenKeyReadOnly(target) && IsIdeTarget(reg, "DeviceType", "DeviceTimingMode")) {
    FCurrentDMA = uint32_t(reg.ReadInteger("DeviceTimingMode"));
    found = true;
  }
  for (int n = 0; !found; ++n) {
    if (!reg.OpenKeyReadOnly(kClassKey.arg(n, 4, 10, QChar('0')))) break;
    if (reg.ReadString("MatchingDeviceId") == names.channel + "_ide_channel" &&
        IsIdeTarget(reg, names.device + "DeviceType", names.device + "DeviceTimingMode")) {
      FCurrentDMA = uint32_t(reg.ReadInteger(names.device + "DeviceTimingMode"));
      found = true;
    }
  }
  if (!found) {
    if (reg.OpenKeyReadOnly("\\HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port " + QString::number(FHa)) &&
        reg.ValueExists("DMAEnabled")) {
      const uint32_t enabled = uint32_t(reg.ReadInteger("DMAEnabled"));
      result = kDmaTable[(enabled >> (FId & 31)) & 1 ? 3 : 2];
      result.Default = 0;
      FCurrentDMA = FBestDma = 1;
    }
    return result;
  }

  Registry user(fenwix::platform::HKEY_CURRENT_USER);
  if (user.OpenKey("\\SOFTWARE\\Qel\\DMA", true)) {
    const QString name = names.channel + names.device;
    const uint32_t best = user.GetDataType(name) == fenwix::platform::REG_DWORD ? uint32_t(user.ReadInteger(name)) : 0;
    FBestDma = std::max(best, FCurrentDMA);
    user.WriteInteger(name, int32_t(FBestDma));
  }
  // The fastest mode not above the current timing mode.
  for (int i = 16; i >= 1; --i)
    if (kDmaTable[i].Timing_Mode <= FCurrentDMA) {
      result = kDmaTable[i];
      break;
    }
  result.Default = FCurrentDMA;
  return result;
}

bool TAbstractDevice::ResetDma(uint32_t newVal) {
  if (GetBusType() != kIdeBus) return false;
  try {
    return WriteDma(newVal);
  } catch (const fenwix::platform::ERegistryException&) {
    return false;
  }
}

bool TAbstractDevice::WriteDma(uint32_t newVal) {
  const QString channel = (FHa & 1) ? "secondary" : "primary";
  const QString device = (FId & 1) ? "Slave" : "Master";
  Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  const QString target = ChannelTargetKey(FHa, FId);
  if (!target.isEmpty() && reg.OpenKey(target, false) && IsIdeTarget(reg, "DeviceType", "DeviceTimingMode")) {
    reg.WriteInteger("DeviceTimingMode", int32_t(newVal));
    reg.WriteInteger("DeviceTimingModeSupported", int32_t(0xFFFFFFFF));
    reg.WriteInteger("DeviceDetectionTimeout", 30);
    reg.DeleteValue("UserTimingModeAllowed");
    return true;
  }
  for (int n = 0; reg.OpenKey(kClassKey.arg(n, 4, 10, QChar('0')), false); ++n) {
    if (reg.ReadString("MatchingDeviceId") != channel + "_ide_channel" ||
        !IsIdeTarget(reg, device + "DeviceType", device + "DeviceTimingMode"))
      continue;
    reg.WriteInteger(device + "DeviceTimingMode", int32_t(newVal));
    reg.WriteInteger(device + "DeviceTimingModeAllowed", int32_t(0xFFFFFFFF));
    reg.WriteInteger("ResetErrorCountersOnSuccess", 1);
    reg.DeleteValue(device + "UserTimingModeAllowed");
    reg.DeleteValue(device + "IdDataChecksum");
    return true;
  }
  return false;
}
