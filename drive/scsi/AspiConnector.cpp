#include "drive/scsi/AspiConnector.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "drive/scsi/DebugOutput.h"
#include "drive/scsi/DeviceChangeThread.h"
#include "drive/scsi/LockName.h"
#include "drive/scsi/SptiDevice.h"
#include "foundation/system/FileHelpers.h"
#include "platform/ipc/HiddenWindow.h"
#include "platform/ipc/WindowMessages.h"
#include "platform/registry/Registry.h"

using fenwix::platform::Registry;

namespace {

const QString kDriverKey = "\\Software\\DIOC\\Korvane";

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TAspi::TAspi() : FLockName(ProgramLockName()) {
  Fwm_mustquit = fenwix::platform::RegisterWindowMessage(kMustQuitMessage);
  // The hidden window hears the broadcasts of this user's processes only: the
  // platform's broadcast folder is private to the user.
  if (QCoreApplication::instance() != nullptr)
    FWindow = std::make_unique<fenwix::platform::HiddenWindow>(
        [this](uint32_t msg, fenwix::platform::WPARAM w, fenwix::platform::LPARAM) { HandleMessage(msg, w); });
}

TAspi::~TAspi() {
  Disconnect();
  FDevices.clear();
}

uintptr_t TAspi::OwnModuleHandle() { return uintptr_t(getpid()); }

void TAspi::HandleMessage(uint32_t msg, uintptr_t wParam) {
  if (msg == Fwm_mustquit && wParam != OwnModuleHandle()) std::_Exit(1);
  if (msg == TDeviceChangeThread::kDeviceChangeMessage) DoDeviceArrivalOrRemoval();
}

void TAspi::Setcnx_interface(SCSI_INTERFACE_TYPE value) {
  if (!FConnected) Fcnx_interface = value;
}

bool TAspi::Connect() {
  if (FConnected) return false;
  bool ok = false;
  switch (Fcnx_interface) {
    case SIT_None: return BestConnect();
    case SIT_AspiDll: ok = LoadAspiLibrary(); break;
    case SIT_Korvane:
      if (OpenDriver()) {
        ok = Drv_InternalRevision() > (dont_connect_if_old_driver ? 36 : 28);
        if (!ok) CloseDriver();
      }
      break;
    case SIT_Spti: ok = true; break;
    default: break;
  }
  FConnected = ok;
  if (ok) Scan_Devices(true);
  if (ok && notify_device_arrival_removal) InstallDeviceChangeHandler();
  return ok;
}

bool TAspi::BestConnect() {
  auto tryWith = [this](SCSI_INTERFACE_TYPE type) {
    Fcnx_interface = type;
    return Connect();
  };
  if (FSupport_Spti_Locking) return tryWith(SIT_Spti);
  if (Drv_IsPresent() && !Drv_Obsolete()) tryWith(SIT_Korvane);
  if (!FConnected) tryWith(SIT_Spti);
  if (!FConnected) tryWith(SIT_AspiDll);
  return FConnected;
}

bool TAspi::UserConnect(bool& connected, const std::string& regKey, fenwix::platform::RegRoot regRoot) {
  Registry reg(regRoot);
  try {
    if (!reg.OpenKeyReadOnly(QString::fromStdString(regKey))) return false;
    if (reg.ValueExists("PollDeviceChange")) notify_device_arrival_removal = reg.ReadBool("PollDeviceChange");
    if (!reg.ValueExists("CnxInterface")) return false;
    const std::string text = reg.ReadString("CnxInterface").toStdString();
    const std::string lower = Lower(text);
    SCSI_INTERFACE_TYPE type = SIT_None;
    if (lower.find("aspi") != std::string::npos)
      type = SIT_AspiDll;
    else if (lower.find("spti") != std::string::npos)
      type = SIT_Spti;
    else if (lower.find("driver") != std::string::npos)
      type = SIT_Korvane;
    if (type == SIT_None) {
      DriveDebugOutput("User set unknown interface \"" + text + "\"");
    } else {
      Setcnx_interface(type);
      connected = Connect();
    }
    return true;
  } catch (const fenwix::platform::ERegistryException&) {
    return false;
  }
}

bool TAspi::Disconnect() {
  const bool was = FConnected;
  RemoveDeviceChangeHandler();
  if (FConnected && Fcnx_interface == SIT_AspiDll) UnloadAspiLibrary();
  if (FConnected && Fcnx_interface == SIT_Korvane) CloseDriver();
  FConnected = false;
  return was;
}

std::string TAspi::LogReport() const {
  switch (Fcnx_interface) {
    case SIT_None: return {};
    case SIT_Spti: return FSupport_Spti_Locking ? "Using Advanced SPTI interface" : "Using SPTI interface";
    case SIT_AspiDll:
    case SIT_Korvane: return {};  // the version texts of layers that do not exist here
    default: return "Not access interface specified";
  }
}

bool TAspi::DriverLocked() const {
  Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  try {
    if (!reg.OpenKeyReadOnly(kDriverKey) || !reg.ValueExists("LoadStep")) return false;
    uint32_t step = 0;
    return reg.ReadBinaryData("LoadStep", &step, 4) == 4 && step == 1;
  } catch (const fenwix::platform::ERegistryException&) {
    return false;
  }
}

void TAspi::SetDriverLocked(bool value) {
  Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  try {
    if (!reg.OpenKey(kDriverKey, true)) return;
    const uint32_t step = value ? 1 : 0;
    reg.WriteBinaryData("LoadStep", &step, 4);
  } catch (const fenwix::platform::ERegistryException&) {
  }
}

TAbstractDevice* TAspi::GetDeviceByDosDevice(char letter) const {
  const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
  for (const auto& d : FDevices)
    if (std::toupper(static_cast<unsigned char>(d->DosDevice())) == upper) return d.get();
  return nullptr;
}

std::unique_ptr<TAbstractDevice> TAspi::CreateSptiDevice(char letter, int index) {
  return std::make_unique<TSptiDevice>(this, letter, index);
}

std::string TAspi::OpticalDriveLetters() const { return GetCdromDriveLetters().toStdString(); }

void TAspi::Scan_Devices(bool clearFirst) {
  if (clearFirst) {
    FDevices.clear();
    FDeviceIndex = FHostIndex = -1;
  } else {
    for (auto& d : FDevices) d->SetOnline(false);
  }
  // The ASPI layer and the driver report no drives here.
  if (!FConnected || Fcnx_interface != SIT_Spti) return;
  const std::string letters = OpticalDriveLetters();
  for (size_t p = 0; p < letters.size(); ++p) {
    if (TAbstractDevice* known = GetDeviceByDosDevice(letters[p])) {
      known->SetOnline(true);
      continue;
    }
    FDevices.push_back(CreateSptiDevice(letters[p], int(p)));
  }
}
