// TAspi's selection, look-ups and device-change handling.
#include <cctype>

#include "drive/scsi/AspiConnector.h"
#include "drive/scsi/DeviceChangeThread.h"
#include "platform/base/QelError.h"
#include "platform/ipc/HiddenWindow.h"

void TAspi::SetDeviceIndex(int value) {
  if (value < -1 || value >= DeviceCount()) throw EQelError("Device index out of bound");
  FDeviceIndex = value;
}

void TAspi::SetHostIndex(int value) {
  if (value < -1 || value >= HostCount()) throw EQelError("Host index out of bound");
  FHostIndex = value;
}

bool TAspi::HasSelectedDevice() const { return FDeviceIndex >= 0 && FDeviceIndex < DeviceCount(); }

TAbstractDevice* TAspi::SelectedDevice() const {
  return HasSelectedDevice() ? FDevices[size_t(FDeviceIndex)].get() : nullptr;
}

void TAspi::SetSelectedDevice(TAbstractDevice* device) {
  FDeviceIndex = -1;
  for (size_t i = 0; i < FDevices.size(); ++i)
    if (FDevices[i].get() == device) FDeviceIndex = int(i);
}

uint32_t TAspi::DeviceUnitCode() const {
  const TAbstractDevice* d = SelectedDevice();
  if (d == nullptr) throw EQelError("No device selected");
  return d->UnitCode();
}

void TAspi::SetDeviceUnitCode(uint32_t unitCode) { SelectDeviceById(unitCode); }

bool TAspi::SelectDeviceById(uint32_t unitId) {
  FDeviceIndex = -1;
  for (size_t i = 0; i < FDevices.size(); ++i)
    if (FDevices[i]->UnitCode() == unitId) {
      FDeviceIndex = int(i);
      return true;
    }
  return false;
}

bool TAspi::SelectDeviceByDosDevice(char letter) {
  FDeviceIndex = -1;
  SetSelectedDevice(GetDeviceByDosDevice(letter));
  return FDeviceIndex >= 0;
}

TAbstractDevice* TAspi::GetDeviceByUnitCode(uint32_t unitCode) const {
  for (const auto& d : FDevices)
    if (d->UnitCode() == unitCode) return d.get();
  return nullptr;
}

int TAspi::GetDeviceIndex(const std::string& text) const {
  int found = -1;
  for (size_t i = 0; i < FDevices.size(); ++i)
    if (text.find(FDevices[i]->UnitString(true)) != std::string::npos) found = int(i);
  return found;
}

void TAspi::RefreshOnlineStatuses() {
  int online = 0;
  for (auto& d : FDevices)
    if (d->RefreshOnlineStatus()) ++online;
  FOnlineDeviceCount = online;
}

void TAspi::DoDeviceArrivalOrRemoval() {
  Scan_Devices(false);
  RefreshOnlineStatuses();
  if (OnDeviceArrivalOrRemoval) OnDeviceArrivalOrRemoval(this);
}

fenwix::platform::WindowHandle TAspi::WindowHandle() const { return FWindow ? FWindow->handle() : 0; }

bool TAspi::InstallDeviceChangeHandler() {
  if (FDevChange) return true;
  // Without a hidden window there is nobody to tell.
  if (!FWindow) return false;
  FDevChange = std::make_unique<TDeviceChangeThread>(
      FWindow->handle(), [this] { return OpticalDriveLetters(); }, DeviceChangePollMs());
  return true;
}

bool TAspi::RemoveDeviceChangeHandler() {
  if (!FDevChange) return true;
  const bool ended = FDevChange->Stop();
  FDevChange.reset();
  return ended;
}
