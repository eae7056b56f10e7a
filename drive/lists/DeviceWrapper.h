#pragma once
// IDevice: one drive seen through a reference-counted interface, for code that must
// not hold the drive object itself (an enumeration callback of the drive list).
// TDeviceWrapper forwards every method to a drive it does not own.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "drive/scsi/AbstractDevice.h"

class IStream;

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);

struct TGuid {
  std::array<uint8_t, 16> bytes;
  bool operator==(const TGuid&) const = default;
};

class IDevice {
 public:
  static const TGuid IID;

  virtual HRESULT QueryInterface(const TGuid& iid, void** object) = 0;
  // The new reference count.
  virtual uint32_t AddRef() = 0;
  // The new reference count; the object is freed at 0.
  virtual uint32_t Release() = 0;

  virtual QString UnitString() = 0;
  virtual QString UnitStringWithStatus() = 0;
  virtual QString EndUserFriendlyUnitString() = 0;
  virtual QString EndUserFriendlyUnitStringWithStatus() = 0;
  virtual QString DetailedReadyStatusAsString() = 0;
  virtual uint8_t SenseKey() = 0;
  virtual uint8_t Asc() = 0;
  virtual uint8_t AscQ() = 0;
  virtual QString SenseDetails() = 0;
  virtual SCSI_INTERFACE_TYPE InterfaceType() = 0;
  virtual int32_t Index() = 0;
  virtual char DosDevice() = 0;
  virtual bool Online() = 0;
  virtual uint32_t UnitCode() = 0;
  virtual uint8_t Port() = 0;
  virtual uint8_t Ha() = 0;
  virtual uint8_t Id() = 0;
  virtual uint8_t Lun() = 0;
  virtual int32_t BusType() = 0;
  virtual QString BusTypeName() = 0;
  virtual QString VendorID() = 0;
  virtual QString ProductID() = 0;
  virtual QString ProductRev() = 0;
  virtual QString FwDate() = 0;
  virtual TDeviceExclusiveUseState ExclusiveUseState() = 0;
  virtual QString ExclusiveUseOwner() = 0;
  virtual bool IsAutorunDisabled() = 0;
  virtual void Dma(DMA_entry& entry) = 0;
  virtual uint32_t CurrentDMA() = 0;
  virtual uint32_t BestDMA() = 0;
  virtual uint16_t CurrentProfile() = 0;
  virtual bool Ready(int32_t timeOutSec) = 0;
  virtual TReadyStatus ReadyStatus(TDevBusyStatus& devStatus) = 0;
  virtual bool OpenTray(bool waitUntilOpened, int32_t timeOutSec) = 0;
  virtual bool CloseTray(bool waitUntilClosed, int32_t timeOutSec) = 0;
  virtual bool Spinup() = 0;
  virtual bool SpinDown() = 0;
  virtual bool LockTray() = 0;
  virtual bool UnlockTray() = 0;
  virtual THookType TestAnyDvdHook() = 0;
  virtual bool Claim_exclusive_use(bool silentMode) = 0;
  virtual bool Unclaim_exclusive_use() = 0;
  virtual bool DisableAutorun() = 0;
  virtual bool EnableAutorun() = 0;
  virtual bool ResetDma(uint32_t newVal) = 0;
  virtual bool MediaProtectionStatus(uint8_t& protectionType, uint8_t& region) = 0;
  virtual bool FastSendCommand(uint8_t* cdb, int32_t timeOutMs, bool dirOut, void* data, uint32_t dataLen,
                               uint8_t* senseBuf) = 0;
  // A byte stream over the whole medium; E_INVALIDARG without an output place.
  virtual HRESULT CreateStream(std::shared_ptr<IStream>* stream) = 0;

 protected:
  virtual ~IDevice() = default;
};

class TDeviceWrapper final : public IDevice {
 public:
  // A new wrapper holding one reference; the drive's RefCount goes up by one.
  static IDevice* Create(TAbstractDevice* device);

  HRESULT QueryInterface(const TGuid& iid, void** object) override;
  uint32_t AddRef() override { return ++FRefCount; }
  uint32_t Release() override;

  QString UnitString() override { return Q(FDevice->UnitString(true)); }
  QString UnitStringWithStatus() override { return Q(FDevice->UnitStringWithStatus()); }
  QString EndUserFriendlyUnitString() override { return Q(FDevice->EndUserFriendlyUnitString()); }
  QString EndUserFriendlyUnitStringWithStatus() override { return Q(FDevice->EndUserFriendlyUnitStringWithStatus()); }
  QString DetailedReadyStatusAsString() override { return Q(FDevice->DetailedReadyStatusAsString()); }
  uint8_t SenseKey() override { return FDevice->SenseKey(); }
  uint8_t Asc() override { return FDevice->Asc(); }
  uint8_t AscQ() override { return FDevice->AscQ(); }
  QString SenseDetails() override { return Q(FDevice->GetSenseDetails()); }
  SCSI_INTERFACE_TYPE InterfaceType() override { return FDevice->Interface_Type(); }
  int32_t Index() override { return FDevice->Index(); }
  char DosDevice() override { return FDevice->DosDevice(); }
  bool Online() override { return FDevice->Online(); }
  uint32_t UnitCode() override { return FDevice->GetUnitCode(); }
  uint8_t Port() override { return FDevice->Port(); }
  uint8_t Ha() override { return FDevice->Ha(); }
  uint8_t Id() override { return FDevice->Id(); }
  uint8_t Lun() override { return FDevice->Lun(); }
  int32_t BusType() override { return FDevice->GetBusType(); }
  QString BusTypeName() override { return Q(FDevice->BusTypeName()); }
  QString VendorID() override { return Q(FDevice->VendorID()); }
  QString ProductID() override { return Q(FDevice->ProductID()); }
  QString ProductRev() override { return Q(FDevice->ProductRev()); }
  QString FwDate() override { return Q(FDevice->FwDate()); }
  TDeviceExclusiveUseState ExclusiveUseState() override { return FDevice->ExclusiveUseState(); }
  QString ExclusiveUseOwner() override { return Q(FDevice->ExclusiveUseOwner()); }
  bool IsAutorunDisabled() override { return FDevice->IsAutorunDisabled(); }
  void Dma(DMA_entry& entry) override { entry = FDevice->GetDma(); }
  uint32_t CurrentDMA() override { return FDevice->CurrentDMA(); }
  uint32_t BestDMA() override { return FDevice->BestDMA(); }
  uint16_t CurrentProfile() override;
  bool Ready(int32_t timeOutSec) override { return FDevice->Ready(timeOutSec, nullptr); }
  TReadyStatus ReadyStatus(TDevBusyStatus& devStatus) override { return FDevice->ReadyStatus(devStatus); }
  bool OpenTray(bool waitUntilOpened, int32_t timeOutSec) override {
    return FDevice->OpenTray(waitUntilOpened, timeOutSec);
  }
  bool CloseTray(bool waitUntilClosed, int32_t timeOutSec) override {
    return FDevice->CloseTray(waitUntilClosed, timeOutSec);
  }
  bool Spinup() override { return FDevice->Spinup(); }
  bool SpinDown() override { return FDevice->SpinDown(); }
  bool LockTray() override { return FDevice->LockTray(); }
  bool UnlockTray() override { return FDevice->UnlockTray(); }
  THookType TestAnyDvdHook() override { return FDevice->TestAnyDvdHook(); }
  bool Claim_exclusive_use(bool silentMode) override { return FDevice->Claim_exclusive_use(silentMode); }
  bool Unclaim_exclusive_use() override { return FDevice->Unclaim_exclusive_use(); }
  bool DisableAutorun() override { return FDevice->DisableAutorun(); }
  bool EnableAutorun() override { return FDevice->EnableAutorun(); }
  bool ResetDma(uint32_t newVal) override { return FDevice->ResetDma(newVal); }
  bool MediaProtectionStatus(uint8_t& protectionType, uint8_t& region) override;
  bool FastSendCommand(uint8_t* cdb, int32_t timeOutMs, bool dirOut, void* data, uint32_t dataLen,
                       uint8_t* senseBuf) override {
    return FDevice->FastSendCommand(cdb, timeOutMs, dirOut, data, dataLen, senseBuf);
  }
  HRESULT CreateStream(std::shared_ptr<IStream>* stream) override;

 private:
  explicit TDeviceWrapper(TAbstractDevice* device);
  ~TDeviceWrapper() override;
  static QString Q(const std::string& s) { return QString::fromStdString(s); }

  TAbstractDevice* FDevice;
  uint32_t FRefCount = 1;
};
