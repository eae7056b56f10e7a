#pragma once
// TAbstractDevice: one optical drive. Every MMC command goes through the one
// primitive FastSendCommand, which each transport implements; on top of it sit the
// identity, the sense of the last command, mode pages, readiness, tray and lock
// commands, and the drive's sharing state (mutex, exclusive use, autorun, DMA).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "drive/scsi/AspiBase.h"
#include "drive/scsi/DeviceOpener.h"
#include "drive/scsi/Sense.h"

namespace fenwix::platform {
class NamedMutex;
}

class TAspi;
struct TSRB_ExecSCSICmd;
struct TDIOC_CMD_WITH_BUFFER;
struct TQel_DIRECT_CMD;

enum SCSI_INTERFACE_TYPE { SIT_None, SIT_AspiDll, SIT_Korvane, SIT_Spti, SIT_DVD44 };

enum TReadyStatus {
  READYSTATUS_NOTREADY,
  READYSTATUS_TRAYOPEN,
  READYSTATUS_CHANGING,
  READYSTATUS_NOMEDIA,
  READYSTATUS_BADMEDIA,
  READYSTATUS_HWFAIL,
  READYSTATUS_READY,
};

enum TDevBusyStatus {
  DEV_NOT_BUSY,
  DEV_BUSY_UNKNOWN,
  DEV_MEDIA_CHANGED,
  DEV_PARSING_MEDIA,
  DEV_FORMATTING,
  DEV_REBUILDING,
  DEV_RECALCULATING,
  DEV_OP_IN_PROGRESS,
  DEV_LONG_WRITING,
};

enum TDeviceExclusiveUseState { DEU_INACTIVE, DEU_EXTERNALLY_OWNED, DEU_INTERNALLY_OWNED };

enum THookType { HOOK_ABSENT, HOOK_INACTIVE, HOOK_ACTIVE, HOOK_ACTIVE_BAD_SECTOR_SUPPORTED };

struct DMA_entry {
  uint32_t Timing_Mode = 0;
  uint32_t Default = 0;  // in a returned entry: the drive's current timing mode
  bool IsDma = false;
  std::string Name;
};

// The sending interface handed to code that only needs to send commands.
class IScsiDevice {
 public:
  virtual ~IScsiDevice() = default;
  // Sends with a 360 s time-out; -1 for success, 0 for failure.
  virtual int32_t IntfSendCommand(uint8_t* cdb, bool dirOut, void* data, uint32_t dataLen, uint8_t* senseBuf) = 0;
};

constexpr int kInquiryDataSize = 240;
constexpr int kSenseBufferSize = 18;

class TAbstractDevice : public IScsiDevice {
 public:
  TAbstractDevice();
  ~TAbstractDevice() override;
  TAbstractDevice(const TAbstractDevice&) = delete;
  TAbstractDevice& operator=(const TAbstractDevice&) = delete;

  // --- the transport primitive --------------------------------------------------
  // Sends one command and waits. The CDB length follows from its operation code;
  // dataLen 0 means no data phase; senseBuf, when given, receives 18 sense bytes.
  // True on good status; the sense fields then hold the command's sense (or 0s).
  virtual bool FastSendCommand(uint8_t* cdb, int timeOutMs, bool dirOut, void* data, uint32_t dataLen,
                               uint8_t* senseBuf) = 0;
  bool FastSendBufCommand(uint8_t* cdb, const TAspi32buff& buff, bool dirOut, int timeOutMs, uint8_t* senseBuf);
  int32_t IntfSendCommand(uint8_t* cdb, bool dirOut, void* data, uint32_t dataLen, uint8_t* senseBuf) override;
  // Bytes the last command actually moved (never more than it asked for).
  uint32_t LastTransferLength() const { return FLastTransferLength; }

  // --- identity -----------------------------------------------------------------
  virtual bool ProbeModeSense10();
  virtual TAspi* GetParent() const { return nullptr; }
  virtual bool QueryStorageProperties(fenwix::platform::IScsiDevice* handle = nullptr);
  virtual void SetDosDevice(char value);
  virtual int GetBusType() const { return FBusType; }
  virtual const uint8_t* GetInqData() const { return FInqData.data(); }
  virtual uint32_t GetAlignmentMask() const { return FAlignmentMask; }
  virtual bool Refresh();
  virtual uint32_t GetUnitCode() const;
  virtual bool RefreshOnlineStatus();

  std::string UnitString(bool withAddress = true) const;
  std::string EndUserFriendlyUnitString() const;
  std::string UnitStringWithStatus(bool withAddress = true);
  std::string EndUserFriendlyUnitStringWithStatus();
  std::string UnitStringForDB() const;
  std::string UnitStringForNewDb() const;
  bool UnitMatches(uint32_t unitCode) const { return GetUnitCode() == unitCode; }
  bool UnitMatches(uint8_t ha, uint8_t id, uint8_t lun) const { return FHa == ha && FId == id && FLun == lun; }
  bool UnitMatchesLetter(char letter) const;
  std::string BusTypeName() const;

  // --- aligned buffers ----------------------------------------------------------
  virtual bool GetAlignedMem(TAspi32buff& mem);
  bool GetAlignedMem(TAspi32buff& mem, uint32_t size, bool zeroFill);
  virtual bool FreeAlignedMem(TAspi32buff& mem);

  // --- mode pages ---------------------------------------------------------------
  virtual bool Mode_Sense(uint8_t page, uint16_t& sSize, uint8_t& sDens, uint8_t* pData, int pLen,
                          uint8_t pageControlBit = 0, uint8_t* pMediumType = nullptr);
  virtual bool Mode_Select(uint16_t sSize, uint8_t sDens, const uint8_t* pData);
  virtual bool Sense_sSize(uint16_t& sSize, uint8_t& sDens);
  virtual bool Select_sSize(uint16_t sSize, uint8_t sDens);

  // --- readiness ----------------------------------------------------------------
  virtual bool Ready(int timeOutSec = 0, uint8_t* sb = nullptr);
  virtual TReadyStatus ReadyStatus(TDevBusyStatus& devStatus);
  virtual std::string DetailedReadyStatusAsString();
  virtual bool WaitForNewlyInsertedMediaReadiness(int timeOutSec);
  virtual bool Request_Sense(uint8_t& aKey, uint8_t& aAsc, uint8_t& aAscQ, uint8_t* senseBuffer = nullptr);
  virtual bool Wait_Until_Long_Op_Finishes(int timeOutMs);
  bool IsTrayOpen();
  bool IsTrayClosedAndNoMediaInserted();
  bool IsTrayClosedAndInvalidMedia();

  // --- tray, spindle, lock, cache, timed reads, region ----------------------------
  virtual bool GetMediaStatus(bool& mediaPresent, bool& doorOrTrayOpen);
  virtual bool OpenTray(bool waitUntilOpened = false, int timeOutSec = 0);
  virtual bool CloseTray(bool waitUntilClosed = false, int timeOutSec = 0);
  virtual bool Spinup();
  virtual bool SpinDown();
  virtual bool LockTray();
  virtual bool UnlockTray();
  // Whether this object locked the tray and has not unlocked it since: only such a lock
  // is ours to undo, another program's is left alone.
  bool LocksTray() const { return FLocksTray; }
  virtual bool SynchronizeCache();
  virtual bool Rezero() { return false; }
  virtual bool Reset_device() { return false; }
  virtual int64_t GetReadTime(uint32_t atSector, uint16_t blkSize);
  virtual int64_t GetRead12Time(uint32_t atSector, uint32_t blkSize);
  virtual void Nop() {}
  bool GetRPCState(uint8_t& typeCode, uint8_t& numberOfResetAvailable, uint8_t& numberOfUserChangesAvailable,
                   uint8_t& driveRegionMask, uint8_t& rpcScheme);

  // --- sharing state (mutex, exclusive use, autorun, DMA, AnyDVD) ----------------
  void SetAddress(uint8_t port, uint8_t ha, uint8_t id, uint8_t lun);
  bool TryToReserve();
  bool ReleaseDevice();
  virtual bool Claim_exclusive_use(bool silentMode = false);
  virtual bool Unclaim_exclusive_use();
  virtual TDeviceExclusiveUseState GetExclusiveUseState();
  virtual std::string GetExclusiveUseOwner();
  // Why the last Claim_exclusive_use failed (empty after a good claim).
  const std::string& ClaimFailureReason() const { return FClaimFailure; }
  // Why the drive cannot be claimed by anyone: its claim file cannot be opened (empty
  // when it can).
  const std::string& ReserveProblem() const { return FReserveProblem; }
  bool AcquireIoctlHandle();
  bool ReleaseIoctlHandle();
  virtual bool DisableAutorun();
  virtual bool EnableAutorun();
  virtual bool GetIsAutorunDisabled() const { return FAutorunDisabled; }
  DMA_entry GetDma();
  bool ResetDma(uint32_t newVal);
  uint32_t CurrentDMA() const { return FCurrentDMA; }
  uint32_t BestDMA() const { return FBestDma; }
  virtual THookType TestAnyDvdHook() { return HOOK_ABSENT; }
  // The name of the per-drive mutex: from the device's identity (its device node or
  // virtual drive folder), so two drives that share a letter in different user
  // stores do not block each other; "XRBT_" and the unit code without one. A mutex
  // with an identity is also held on the drive itself, so that runs of other users
  // and runtime folders see it.
  std::string MutexName() const;
  // The device node or virtual drive folder; empty where the transport has none.
  virtual std::string DeviceIdentity() const { return {}; }

  // --- sense (last command) -----------------------------------------------------
  const TSense& Sense() const { return FSense; }
  uint8_t SenseKey() const { return FSense.Key; }
  uint8_t Asc() const { return FSense.Asc; }
  uint8_t AscQ() const { return FSense.AscQ; }
  uint8_t SenseCommandSpecificInfo() const { return FSenseCommandSpecificInfo; }
  uint8_t FieldReplaceableUnitCode() const { return FFieldReplaceableUnitCode; }
  uint8_t SenseAdditionnalLength() const { return FSenseAdditionnalLength; }
  int32_t SenseInfo() const { return FSenseInfo; }
  uint32_t SenseKeySpecific() const { return FSense.KeySpecific; }
  void SetSenseKey(uint8_t v) { FSense.Key = v; }
  void SetAsc(uint8_t v) { FSense.Asc = v; }
  void SetAscQ(uint8_t v) { FSense.AscQ = v; }
  // Key, ASC and ASCQ packed as 0xKKAAQQ, for the callers that store or show the triple
  // as one number; conditions are asked of Sense().
  uint32_t DwSense() const { return (uint32_t(FSense.Key) << 16) | (uint32_t(FSense.Asc) << 8) | FSense.AscQ; }
  void SetDwSense(uint32_t v);
  // The sense as text; after a command that never came back with a status, what the
  // transport reported instead.
  std::string GetSenseDetails() const;
  // The transport's own reason for the last command's failure (errno text, host or
  // driver status, time-out); empty when the command came back.
  const std::string& TransportFailure() const { return FTransportFailure; }
  // The last command never came back within its time-out.
  bool LastCommandTimedOut() const;
  void SetTransportFailure(std::string text) { FTransportFailure = std::move(text); }

  // Sense intake, one per transport record; true when the command succeeded.
  bool SetSenseSpt(const fenwix::platform::SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& record);
  bool SetSense(const TSRB_ExecSCSICmd& srb);
  bool SetSenseCmd(const TDIOC_CMD_WITH_BUFFER& cmd);
  bool SetDirectSenseCmd(const TQel_DIRECT_CMD& cmd);
  bool SetSensefromSenseBuffer(const uint8_t* senseBuffer, uint8_t status);

  // --- plain properties ---------------------------------------------------------
  SCSI_INTERFACE_TYPE Interface_Type() const { return FInterface_Type; }
  int Index() const { return FIndex; }
  bool Online() const { return FOnline; }
  void SetOnline(bool v) { FOnline = v; }
  // Whether the drive's capabilities reported a writer when last read.
  bool KnownWriter() const { return FKnownWriter; }
  void SetKnownWriter(bool v) { FKnownWriter = v; }
  bool AcceptModeSense10() const { return FAcceptModeSense10; }
  void SetAcceptModeSense10(bool v) { FAcceptModeSense10 = v; }
  uint32_t UnitCode() const { return GetUnitCode(); }
  uint8_t Port() const { return FPort; }
  uint8_t Ha() const { return FHa; }
  uint8_t Id() const { return FId; }
  uint8_t Lun() const { return FLun; }
  char DosDevice() const { return FDosDevice; }
  uint8_t DevType() const { return FDevType; }
  uint32_t AlignmentMask() const { return GetAlignmentMask(); }
  uint8_t Standard_version() const { return FInqData[2]; }
  const std::string& VendorID() const { return FVendorID; }
  const std::string& ProductID() const { return FProductId; }
  const std::string& ProductRev() const { return FProductRev; }
  const std::string& FwDate() const { return FFwDate; }
  bool MesureCmdTime() const { return FMesureCmdTime; }
  void SetMesureCmdTime(bool v);
  int64_t CmdSubmitTime() const { return FCmdSubmitTime; }
  int64_t CmdCompleteTime() const { return FCmdCompleteTime; }
  int64_t CmdExecutionTime() const { return FCmdCompleteTime - FCmdSubmitTime; }
  TDeviceExclusiveUseState ExclusiveUseState() { return GetExclusiveUseState(); }
  std::string ExclusiveUseOwner() { return GetExclusiveUseOwner(); }
  bool IsAutorunDisabled() const { return GetIsAutorunDisabled(); }

  int RefCount = 0;  // wrapper objects over this drive

 protected:
  // Parses a good INQUIRY reply in FInqData into the identity strings.
  void ParseInquiry();
  // Performance-counter stamps around a command (when MesureCmdTime is on).
  void StampSubmit();
  void StampComplete();
  // Takes fixed-format sense from buf into every sense field.
  void TakeSense(const uint8_t* buf);
  void ClearSenseCodes() { FSense.Key = FSense.Asc = FSense.AscQ = 0; }
  // The shared device-control handle; null while not acquired.
  fenwix::platform::IScsiDevice* IoctlHandle() const { return FIoctlHandle.get(); }
  // The lock name of the owning drive list, or this process's own.
  std::string OwnLockName() const;

  // Sends cdb with byte 1 replaced by retryByte1 once more when the first send fails.
  bool SendWithRetry(uint8_t* cdb, int timeOutMs, uint8_t retryByte1);
  bool SendNoData(uint8_t* cdb, int timeOutMs) { return FastSendCommand(cdb, timeOutMs, false, nullptr, 0, nullptr); }

  uint8_t FDevType = 0;
  char FDosDevice = 0;
  uint8_t FPort = 0, FHa = 0, FId = 0, FLun = 0;
  std::string FVendorID, FProductId, FProductRev, FFwDate;
  TSense FSense;
  uint8_t FSenseCommandSpecificInfo = 0, FFieldReplaceableUnitCode = 0, FSenseAdditionnalLength = 0;
  int32_t FSenseInfo = 0;
  std::string FTransportFailure;
  bool FKnownWriter = false;
  uint32_t FBestDma = 0, FCurrentDMA = 0;
  bool FMesureCmdTime = false;
  int FIndex = 0;
  std::unique_ptr<fenwix::platform::NamedMutex> FMtx;
  std::string FReserveProblem;  // why there is no mutex: the drive's claim file cannot be opened
  SCSI_INTERFACE_TYPE FInterface_Type = SIT_None;
  int FBusType = 0;
  uint32_t FAlignmentMask = 0;
  bool FOnline = false;
  std::array<uint8_t, kInquiryDataSize> FInqData{};
  bool FAcceptModeSense10 = false;
  std::unique_ptr<fenwix::platform::IScsiDevice> FIoctlHandle;
  int FIoctlHandleUsageCount = 0;
  bool FAutorunDisabled = false;
  std::unique_ptr<fenwix::platform::IScsiDevice> FFsHandle;  // held while claimed
  bool FFsCtlLock = false;
  bool FClaimed = false;    // the mutex is held by a claim of this object
  bool FLocksTray = false;  // a PREVENT of this object is in force
  std::thread::id FClaimThread;
  std::string FClaimFailure;
  int64_t FCmdSubmitTime = 0, FCmdCompleteTime = 0;
  uint32_t FLastTransferLength = 0;

 private:
  DMA_entry ReadDma();
  bool WriteDma(uint32_t newVal);
  bool WaitForTray(bool wantOpen, int timeOutSec);
};

// The per-drive mutex name of a device node or virtual drive folder.
std::string DriveMutexNameFor(const std::string& devicePath);
