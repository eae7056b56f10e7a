#pragma once
// TAspi: a program's drive list and its choice of transport. Pass-through is the
// transport of this system; the ASPI layer and the Korvane driver keep their place
// in the choice but are absent, so the automatic choice ends at pass-through.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drive/scsi/AbstractDevice.h"
#include "platform/ipc/WindowMessages.h"

class TDeviceChangeThread;

namespace fenwix::platform {
class HiddenWindow;
enum class RegRoot : uint32_t;
}  // namespace fenwix::platform

class TAspi {
 public:
  TAspi();
  virtual ~TAspi();
  TAspi(const TAspi&) = delete;
  TAspi& operator=(const TAspi&) = delete;

  // --- choice of transport ------------------------------------------------------
  bool Connect();
  bool BestConnect();
  // Reads "PollDeviceChange" and "CnxInterface" from regKey; true when the latter
  // exists (connected then tells whether connecting worked).
  bool UserConnect(bool& connected, const std::string& regKey, fenwix::platform::RegRoot regRoot);
  bool Disconnect();
  bool Connected() const { return FConnected; }
  SCSI_INTERFACE_TYPE cnx_interface() const { return Fcnx_interface; }
  void Setcnx_interface(SCSI_INTERFACE_TYPE value);
  std::string LogReport() const;

  // --- the Korvane driver (absent here) -------------------------------------------
  virtual bool Drv_IsPresent() { return false; }
  virtual int Drv_InternalRevision() { return -1; }
  bool Drv_NeedUpdate() { return Drv_InternalRevision() < 37; }
  bool Drv_Obsolete() { return Drv_InternalRevision() < 29; }
  bool DriverLocked() const;
  void SetDriverLocked(bool value);

  // --- list settings ---------------------------------------------------------------
  bool notify_device_arrival_removal = true;
  bool dont_connect_if_old_driver = false;
  const std::string& LockName() const { return FLockName; }
  void SetLockName(const std::string& name) { FLockName = name.substr(0, 63); }
  bool Support_Spti_Locking() const { return FSupport_Spti_Locking; }

  // --- drives --------------------------------------------------------------------------
  int DeviceCount() const { return int(FDevices.size()); }
  TAbstractDevice* GetDevice(int index) const { return FDevices.at(size_t(index)).get(); }
  TAbstractDevice* GetDeviceByDosDevice(char letter) const;
  // Finds the drives of the connected transport; with clearFirst the list starts empty,
  // else known drives are kept and marked by whether they are still there.
  void Scan_Devices(bool clearFirst);
  TAbstractDevice* GetDeviceByUnitCode(uint32_t unitCode) const;
  // The last drive whose UnitString occurs in text; -1 when none.
  int GetDeviceIndex(const std::string& text) const;

  // --- selection --------------------------------------------------------------------
  // -1 (none) up to DeviceCount - 1; anything else raises "Device index out of bound".
  int DeviceIndex() const { return FDeviceIndex; }
  void SetDeviceIndex(int value);
  // No ASPI host adapters exist here: none to count, and only -1 to select.
  int HostCount() const { return 0; }
  int HostIndex() const { return FHostIndex; }
  void SetHostIndex(int value);
  bool HasSelectedDevice() const;
  TAbstractDevice* SelectedDevice() const;
  // Selects the drive's position, or none when it is not in the list.
  void SetSelectedDevice(TAbstractDevice* device);
  // The selected drive's unit code; raises an error without a selection.
  uint32_t DeviceUnitCode() const;
  void SetDeviceUnitCode(uint32_t unitCode);
  // Clear the selection, then select the first drive with the unit code or letter
  // (either case); false when there is none.
  bool SelectDeviceById(uint32_t unitId);
  bool SelectDeviceByDosDevice(char letter);

  // --- device changes ---------------------------------------------------------------
  // Drives found online by the last refresh.
  int OnlineDeviceCount() const { return FOnlineDeviceCount; }
  void RefreshOnlineStatuses();
  // Message 1159 of the hidden window: rescans, refreshes the online states and
  // fires OnDeviceArrivalOrRemoval.
  virtual void DoDeviceArrivalOrRemoval();
  std::function<void(TAspi* sender)> OnDeviceArrivalOrRemoval;
  // Starts the device-change thread (none without a hidden window: false).
  bool InstallDeviceChangeHandler();
  // Ends it; false when it did not end within 10 s.
  bool RemoveDeviceChangeHandler();
  bool DeviceChangeHandlerInstalled() const { return FDevChange != nullptr; }
  // The hidden window; 0 in a process without an application object.
  fenwix::platform::WindowHandle WindowHandle() const;

  // The registered message that makes the suite's other drive users quit.
  static constexpr const char* kMustQuitMessage = "Korvane_MustQuit";
  // This program's own value as the first parameter of that message.
  static uintptr_t OwnModuleHandle();

 protected:
  // The layers behind the other transports; absent on this system.
  virtual bool LoadAspiLibrary() { return false; }
  virtual void UnloadAspiLibrary() {}
  virtual bool OpenDriver() { return false; }
  virtual void CloseDriver() {}
  // Makes the drive object of a pass-through drive letter.
  virtual std::unique_ptr<TAbstractDevice> CreateSptiDevice(char letter, int index);
  // The optical drive letters ("DE"). The device-change thread calls it too.
  virtual std::string OpticalDriveLetters() const;
  // How often the device-change thread looks at the drive letters.
  virtual int DeviceChangePollMs() const { return 5000; }

 private:
  void HandleMessage(uint32_t msg, uintptr_t wParam);

  SCSI_INTERFACE_TYPE Fcnx_interface = SIT_None;
  bool FConnected = false;
  std::string FLockName;
  bool FSupport_Spti_Locking = false;  // the Windows CD-ROM lock does not exist here
  std::vector<std::unique_ptr<TAbstractDevice>> FDevices;
  uint32_t Fwm_mustquit = 0;
  std::unique_ptr<fenwix::platform::HiddenWindow> FWindow;
  int FDeviceIndex = -1;
  int FHostIndex = -1;
  int FOnlineDeviceCount = 0;
  std::unique_ptr<TDeviceChangeThread> FDevChange;  // last: it ends before the rest goes
};
