#pragma once
// TReadMethodDriver: reads sectors of the medium in a drive with one of fifty read
// methods (READ CD cooked or raw, READ(6/10/12) after a block length select, vendor
// D4h/D5h/D8h reads), finds the method a drive and medium accept by test reads, sets
// the read speed and the read error recovery page, and puts back together raw sectors
// that a drive returns shifted by a byte offset.
//
// One driver serves one thread at a time: it carries state between consecutive chunk
// reads (the shifted sector's bytes).

#include <array>
#include <cstdint>
#include <functional>

class TAbstractDevice;
class TAspi;

enum TREAD_METHOD : uint8_t {
  RM_Unknown,
  RM_Unsupported,
  RM_MMC,
  RM_MMC_PQ,
  RM_MMC_PW,
  RM_SCSI_2048_00,
  RM_SCSI_2336_00,
  RM_SCSI_2352_00,
  RM_SCSI_2368_00,
  RM_SCSI_2448_00,
  RM_SCSI_2352_04,
  RM_SCSI_2368_04,
  RM_SCSI_2448_04,
  RM_SCSI_2352_82,
  RM_SCSI_2368_82,
  RM_SCSI_2448_82,
  RM_CDDA_2352,
  RM_CDDA_2368,
  RM_CDDA_2448,
  RM_CDDA_96_2352,
  RM_NEC_2352,
  RM_NEC_2368,
  RM_NEC_2448,
  RM_C2_2352,
  RM_C2_2368,
  RM_C2_2448,
  RM_MMC_2048,
  RM_MMC_2336,
  RM_SCSI_06_2048_00,
  RM_SCSI_06_2336_00,
  RM_SCSI_06_2352_00,
  RM_SCSI_06_2368_00,
  RM_SCSI_06_2448_00,
  RM_SCSI_06_2352_04,
  RM_SCSI_06_2368_04,
  RM_SCSI_06_2448_04,
  RM_SCSI_06_2352_82,
  RM_SCSI_06_2368_82,
  RM_SCSI_06_2448_82,
  RM_SCSI_12_2048_00,
  RM_SCSI_12_2336_00,
  RM_SCSI_12_2352_00,
  RM_SCSI_12_2368_00,
  RM_SCSI_12_2448_00,
  RM_SCSI_12_2352_04,
  RM_SCSI_12_2368_04,
  RM_SCSI_12_2448_04,
  RM_SCSI_12_2352_82,
  RM_SCSI_12_2368_82,
  RM_SCSI_12_2448_82,
};
constexpr int kReadMethodCount = RM_SCSI_12_2448_82 + 1;

enum TREAD_TYPE : uint8_t {
  RT_SAFE,
  RT_SAFE_PQ,
  RT_SAFE_PW,
  RT_FAST,
  RT_FAST_PQ,
  RT_FAST_PW,
  RT_AUDIO,
  RT_AUDIO_PQ,
  RT_AUDIO_PW,
  RT_DVD,
};

enum TSPEEDSET_METHOD : uint8_t {
  SS_UNKNOWN,
  SS_UNSUPPORTED,
  SS_MMC,
  SS_PLEXTOR,
  SS_SONY,
  SS_TOSHIBA,
  SS_NEC,
  SS_PHILIPS,
  SS_NEWMMC,
};

enum TERRORMODE_METHOD : uint8_t {
  EM_UNKNOWN,
  EM_UNSUPPORTED,
  EM_MP01_8,
  EM_MP01_12,
};

class TReadMethodDriver;
using TREADCDFUNC = bool (TReadMethodDriver::*)(uint8_t* Data, uint32_t Sector, uint32_t SectorCount);
using TSPEEDSETFUNC = bool (TReadMethodDriver::*)(uint16_t Rate);
using TERRORMODEFUNC = bool (TReadMethodDriver::*)();
using TTestProgressEvent = std::function<void(TReadMethodDriver& Sender, TREAD_TYPE TestType, TREAD_METHOD ReadMethod)>;

// What a method sends and delivers.
struct TReadMethodInfo {
  enum Command : uint8_t { None, ReadCd, Read10, Read6, Read12, VendorD8, VendorD4, VendorD5, Cdda96 };
  Command command = None;
  uint16_t sectorSize = 0;
  uint16_t selectSize = 0;  // 0: no block length select first
  uint8_t density = 0;
  bool scrambled = false;
  uint8_t readCdFlags = 0;  // READ CD byte 9
  uint8_t subChannel = 0;   // READ CD byte 10, or the vendor read's sub-code
};
// Throws EQelError "Unknown Read method" outside the enumeration.
TReadMethodInfo ReadMethodInfo(int method);

class TReadMethodDriver {
 public:
  // Works on the drive selected in the list at each search and method change.
  explicit TReadMethodDriver(TAspi* aAspi);
  explicit TReadMethodDriver(TAbstractDevice* aDev);

  TAbstractDevice* Dev() const { return FDev; }
  TREAD_METHOD Read_Method() const { return FRead_Method; }
  void SetRead_Method(int m);
  bool Read_Ready();
  bool ReadScrambled() const { return FReadScrambled; }
  bool TimedOut() const { return FTimedOut; }
  uint32_t OutputSectorSize() const { return FOutputSectorSize; }
  uint32_t ReadTimeOut() const { return FReadTimeOut; }
  void SetReadTimeOut(uint32_t ms) { FReadTimeOut = ms; }
  bool SubCheckFailed() const { return FSubCheckFailed; }
  int SyncOfs() const { return FSyncOfs; }
  int DiffLba() const { return FDiffLba; }
  uint8_t LogicalReadRetry() const { return FLogicalReadRetry; }
  // 0 is kept as 1: every chunk gets at least one attempt.
  void SetLogicalReadRetry(uint8_t v) { FLogicalReadRetry = v == 0 ? 1 : v; }
  TTestProgressEvent OnTestProgress;

  // The chosen method's LBA- and MSF-addressed reads: SectorCount sectors of
  // OutputSectorSize bytes each into Data.
  bool ReadCD(uint8_t* Data, uint32_t Sector, uint32_t SectorCount) {
    return (this->*FReadCd)(Data, Sector, SectorCount);
  }
  bool ReadCdMSF(uint8_t* Data, uint32_t Sector, uint32_t SectorCount) {
    return (this->*FReadCdMSF)(Data, Sector, SectorCount);
  }

  // Reads in chunks of 16 sectors, each with up to LogicalReadRetry attempts. False
  // when any chunk could not be read: such a chunk is zero-filled, never left stale.
  bool Read(uint8_t* Data, uint32_t Sector, uint32_t SectorCount);

  // Method searches: the first method of the search's list whose test read passes its
  // checks stays selected.
  bool FindSafeReadMethod(uint32_t FromSector, uint32_t Range = 0);
  bool FindSafeReadPQMethod(uint32_t FromSector);
  bool FindSafeReadPWMethod(uint32_t FromSector);
  bool FindFastReadMethod(uint32_t FromSector);
  bool FindFastReadPQMethod(uint32_t FromSector);
  bool FindFastReadPWMethod(uint32_t FromSector);
  bool FindAudioReadMethod(uint32_t FromSector);
  bool FindAudioReadPQMethod(uint32_t FromSector);
  bool FindAudioReadPWMethod(uint32_t FromSector);
  bool FindDvdReadMethod(uint32_t FromSector);

  // Read speed.
  bool FindSpeedSetMethod(uint16_t aRate);
  TSPEEDSET_METHOD SpeedSet_Method() const { return FSpeedSet_Method; }
  void SetSpeedSet_Method(int m);
  // The current rate when the last setting succeeded, else FFFFh.
  uint16_t ReadRate() const { return FSpeedSet_Ok ? FCurrentReadRate : 0xFFFF; }
  void SetReadRate(uint16_t v);
  void ResetReadRate();
  bool SpeedSet_Ok() const { return FSpeedSet_Ok; }
  bool DisableAntiVibration = false, DisableSpinupWait = false, NoSlowdownOnError = false;

  // Read error recovery page (01h).
  bool FindErrorModeMethod(uint8_t aErrorRecovery);
  TERRORMODE_METHOD ErrorModeSet_Method() const { return FErrorModeSet_Method; }
  void SetErrorModeSet_Method(TERRORMODE_METHOD m) { FErrorModeSet_Method = m; }
  bool ErrorModeSet() { return (this->*FErrorModeSet)(); }
  bool ErrorModeSet_OK() const { return FErrorModeSet_OK; }
  bool ErrorModeGet_OK() const { return FErrorModeGet_OK; }
  bool SetDefaultErrorMode();
  uint8_t ErrorRecovery = 0, ReadRetryCount = 0;
  uint16_t RecoveryTimeLimit = 0;
  bool DisableEjectIfBadDisc = false;

 private:
  bool BindDevice();
  bool SameMethodStillApplied(int m) const;
  void NoteTimedOut();
  bool Send(uint8_t* cdb, void* data, uint32_t len, bool dirOut = false, uint32_t timeOutMs = 0);

  bool ReadNone(uint8_t*, uint32_t, uint32_t) { return false; }
  bool ReadMethodLba(uint8_t* Data, uint32_t Sector, uint32_t SectorCount);
  bool ReadMethodMsf(uint8_t* Data, uint32_t Sector, uint32_t SectorCount);
  bool ReadCdda96(uint8_t* Data, uint32_t Sector, uint32_t SectorCount);
  void Deinterleave(uint8_t* Data, uint32_t SectorCount) const;

  enum class ChunkEnd { Read, Failed, Stop };
  ChunkEnd ReadChunk(uint8_t* Data, uint32_t Sector, uint32_t Count);
  bool ReadShifted(uint8_t* Data, uint32_t Sector, uint32_t Count);
  bool Resynchronise(uint32_t Sector);
  void Assemble(uint8_t* Data, const uint8_t* Raw, uint32_t Count);

  bool Search(TREAD_TYPE type, uint32_t FromSector);
  bool TestRead(TREAD_TYPE type, uint32_t FromSector);
  bool WaitReady();

  bool SpeedFail(uint16_t) { return false; }
  bool SpeedMmc(uint16_t Rate);
  bool SpeedNewMmc(uint16_t Rate);
  bool SpeedPlextor(uint16_t Rate);
  bool SpeedPhilips(uint16_t Rate);

  bool ReadErrorPage();
  bool ErrorModeFail() { return false; }
  bool ErrorMode8();
  bool ErrorMode12();

  TREAD_METHOD FRead_Method = RM_Unknown;
  bool FRead_Ready = false;
  TAspi* Faspi = nullptr;
  TAbstractDevice* FDev = nullptr;
  TREADCDFUNC FReadCdMSF = &TReadMethodDriver::ReadNone;
  TREADCDFUNC FReadCd = &TReadMethodDriver::ReadNone;
  bool FTimedOut = false;
  uint32_t FOutputSectorSize = 0;
  bool FReadScrambled = false;
  bool FSubCheckFailed = false;
  bool FSpeedSet_Ok = false;
  uint16_t FCurrentReadRate = 0;
  TSPEEDSET_METHOD FSpeedSet_Method = SS_UNKNOWN;
  TSPEEDSETFUNC FSpeedSet = &TReadMethodDriver::SpeedFail;
  TERRORMODE_METHOD FErrorModeSet_Method = EM_UNKNOWN;
  bool FErrorModeSet_OK = false;
  TERRORMODEFUNC FErrorModeSet = &TReadMethodDriver::ErrorModeFail;
  uint8_t FLogicalReadRetry = 3;
  std::array<uint8_t, 12> FDefault_MP01{}, FChangeable_MP01{};
  bool FErrorModeGet_OK = false;
  int FSyncOfs = 0;
  int FDiffLba = 0;
  std::array<uint8_t, 2448> FStoredData{};
  bool FStorageFull = false;
  uint32_t FReadTimeOut = 120000;
};
