#include "drive/read/ReadMethodDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/AspiBase.h"
#include "drive/scsi/AspiConnector.h"
#include "drive/scsi/CdUtils.h"
#include "drive/scsi/DebugOutput.h"
#include "platform/base/QelError.h"

namespace {

constexpr uint32_t kChunkSectors = 16;
constexpr int kRawSize = 2352;
constexpr int kMaxLbaShift = 8;
constexpr int kReadyWaitSec = 10;

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

constexpr uint16_t kScsiSizes[11] = {2048, 2336, 2352, 2368, 2448, 2352, 2368, 2448, 2352, 2368, 2448};
constexpr uint8_t kScsiDensities[11] = {0, 0, 0, 0, 0, 4, 4, 4, 0x82, 0x82, 0x82};

// READ CD byte 9 and 10 for a delivered sector size (also the MSF form of every method).
void ReadCdFields(uint16_t size, uint8_t& flags, uint8_t& sub) {
  sub = 0;
  switch (size) {
    case 2048: flags = 0x10; break;
    case 2336: flags = 0x18; break;
    case 2368:
      flags = 0xF8;
      sub = 2;
      break;
    case 2448:
      flags = 0xF8;
      sub = 1;
      break;
    default: flags = 0xF8; break;
  }
}

uint8_t SizeIndex(uint16_t size) { return size == 2352 ? 0 : size == 2368 ? 1 : 2; }

}  // namespace

TReadMethodInfo ReadMethodInfo(int method) {
  if (method < 0 || method >= kReadMethodCount) throw EQelError("Unknown Read method");
  TReadMethodInfo info;
  const auto scsi = [&](TReadMethodInfo::Command command, int ending) {
    info.command = command;
    info.sectorSize = kScsiSizes[ending];
    info.density = kScsiDensities[ending];
    info.selectSize = ending == 0 ? 0 : info.sectorSize;
    info.scrambled = ending >= 5;
  };
  const auto vendor = [&](TReadMethodInfo::Command command, uint16_t size) {
    info.command = command;
    info.sectorSize = size;
    info.subChannel = SizeIndex(size);
    info.scrambled = true;
  };
  switch (method) {
    case RM_Unknown:
    case RM_Unsupported: return info;
    case RM_MMC:
    case RM_MMC_PQ:
    case RM_MMC_PW:
      info.command = TReadMethodInfo::ReadCd;
      info.sectorSize = method == RM_MMC ? 2352 : method == RM_MMC_PQ ? 2368 : 2448;
      ReadCdFields(info.sectorSize, info.readCdFlags, info.subChannel);
      return info;
    case RM_MMC_2048:
    case RM_MMC_2336:
      info.command = TReadMethodInfo::ReadCd;
      info.sectorSize = method == RM_MMC_2048 ? 2048 : 2336;
      ReadCdFields(info.sectorSize, info.readCdFlags, info.subChannel);
      info.scrambled = true;
      return info;
    case RM_CDDA_2352:
    case RM_CDDA_2368:
    case RM_CDDA_2448: vendor(TReadMethodInfo::VendorD8, kScsiSizes[2 + method - RM_CDDA_2352]); return info;
    case RM_NEC_2352:
    case RM_NEC_2368:
    case RM_NEC_2448: vendor(TReadMethodInfo::VendorD4, kScsiSizes[2 + method - RM_NEC_2352]); return info;
    case RM_C2_2352:
    case RM_C2_2368:
    case RM_C2_2448: vendor(TReadMethodInfo::VendorD5, kScsiSizes[2 + method - RM_C2_2352]); return info;
    case RM_CDDA_96_2352:
      info.command = TReadMethodInfo::Cdda96;
      info.sectorSize = 2448;
      return info;
    default: break;
  }
  if (method >= RM_SCSI_2048_00 && method <= RM_SCSI_2448_82)
    scsi(TReadMethodInfo::Read10, method - RM_SCSI_2048_00);
  else if (method >= RM_SCSI_06_2048_00 && method <= RM_SCSI_06_2448_82)
    scsi(TReadMethodInfo::Read6, method - RM_SCSI_06_2048_00);
  else
    scsi(TReadMethodInfo::Read12, method - RM_SCSI_12_2048_00);
  return info;
}

TReadMethodDriver::TReadMethodDriver(TAspi* aAspi) : Faspi(aAspi) { BindDevice(); }

TReadMethodDriver::TReadMethodDriver(TAbstractDevice* aDev) : FDev(aDev) {}

bool TReadMethodDriver::BindDevice() {
  if (Faspi != nullptr) FDev = Faspi->SelectedDevice();
  return FDev != nullptr;
}

bool TReadMethodDriver::Read_Ready() { return FRead_Ready && FDev != nullptr && FDev->Ready(0, nullptr); }

void TReadMethodDriver::SetRead_Method(int m) {
  const TReadMethodInfo info = ReadMethodInfo(m);
  BindDevice();
  if (FDev != nullptr) {
    FSyncOfs = FDiffLba = 0;
    FStorageFull = false;
  }
  if (m != FRead_Method || FTimedOut) {
    const bool hadSelect = ReadMethodInfo(FRead_Method).selectSize != 0;
    FOutputSectorSize = info.sectorSize;
    FReadScrambled = info.scrambled;
    if (info.command == TReadMethodInfo::None) {
      FReadCd = FReadCdMSF = &TReadMethodDriver::ReadNone;
      FRead_Ready = false;
    } else {
      FReadCd =
          info.command == TReadMethodInfo::Cdda96 ? &TReadMethodDriver::ReadCdda96 : &TReadMethodDriver::ReadMethodLba;
      FReadCdMSF = &TReadMethodDriver::ReadMethodMsf;
      if (info.selectSize != 0)
        FRead_Ready = FDev != nullptr && FDev->Select_sSize(info.selectSize, info.density);
      else if (hadSelect && FDev != nullptr)
        // A block length selected for the previous method stays on the drive: without
        // going back to 2048 a plain READ would deliver raw sectors.
        FRead_Ready = FDev->Select_sSize(2048, 0);
      else
        FRead_Ready = true;
    }
    FRead_Method = TREAD_METHOD(m);
    ResetReadRate();
  }
  FTimedOut = false;
}

void TReadMethodDriver::NoteTimedOut() {
  // The transport says so in its failure text; there is no other trace of it.
  FTimedOut = FDev != nullptr && FDev->TransportFailure().find("timed out") != std::string::npos;
}

bool TReadMethodDriver::Send(uint8_t* cdb, void* data, uint32_t len, bool dirOut, uint32_t timeOutMs) {
  if (FDev == nullptr) return false;
  const bool ok =
      FDev->FastSendCommand(cdb, int(timeOutMs != 0 ? timeOutMs : FReadTimeOut), dirOut, data, len, nullptr);
  NoteTimedOut();
  // A reply shorter than asked would leave bytes of an earlier read in the caller's buffer.
  return ok && (dirOut || FDev->LastTransferLength() == len);
}

void TReadMethodDriver::Deinterleave(uint8_t* Data, uint32_t SectorCount) const {
  if (FOutputSectorSize != 2448) return;
  for (uint32_t i = 0; i < SectorCount; ++i) {
    uint8_t* sub = Data + size_t(i) * 2448 + kRawSize;
    DeinterleaveSubchannel(sub, sub);
  }
}

bool TReadMethodDriver::ReadMethodLba(uint8_t* Data, uint32_t Sector, uint32_t SectorCount) {
  const TReadMethodInfo info = ReadMethodInfo(FRead_Method);
  if (SectorCount == 0) return true;
  uint8_t cdb[16] = {};
  switch (info.command) {
    case TReadMethodInfo::ReadCd:
      cdb[0] = 0xBE;
      WriteBigEndianLongWord(cdb + 2, Sector);
      WriteBigEndian24(cdb + 6, SectorCount);
      cdb[9] = info.readCdFlags;
      cdb[10] = info.subChannel;
      break;
    case TReadMethodInfo::Read10:
      if (SectorCount > 0xFFFF) return false;
      cdb[0] = 0x28;
      WriteBigEndianLongWord(cdb + 2, Sector);
      WriteBigEndianWord(cdb + 7, uint16_t(SectorCount));
      break;
    case TReadMethodInfo::Read6:
      if (SectorCount > 256 || Sector > 0x1FFFFF) return false;
      cdb[0] = 0x08;
      WriteBigEndian24(cdb + 1, Sector);
      cdb[4] = uint8_t(SectorCount);  // 256 is sent as 0
      break;
    case TReadMethodInfo::Read12:
    case TReadMethodInfo::VendorD8:
    case TReadMethodInfo::VendorD4:
    case TReadMethodInfo::VendorD5:
      cdb[0] = info.command == TReadMethodInfo::Read12     ? 0xA8
               : info.command == TReadMethodInfo::VendorD8 ? 0xD8
               : info.command == TReadMethodInfo::VendorD4 ? 0xD4
                                                           : 0xD5;
      WriteBigEndianLongWord(cdb + 2, Sector);
      WriteBigEndianLongWord(cdb + 6, SectorCount);
      if (info.command != TReadMethodInfo::Read12) cdb[10] = info.subChannel;
      break;
    default: return false;
  }
  if (!Send(cdb, Data, SectorCount * FOutputSectorSize)) return false;
  Deinterleave(Data, SectorCount);
  return true;
}

bool TReadMethodDriver::ReadMethodMsf(uint8_t* Data, uint32_t Sector, uint32_t SectorCount) {
  if (FOutputSectorSize == 0) return false;
  if (SectorCount == 0) return true;
  uint8_t cdb[16] = {0xB9};
  const int start = int(Sector) + 150;
  FramesToMsf(start, cdb[3], cdb[4], cdb[5]);
  FramesToMsf(start + int(SectorCount), cdb[6], cdb[7], cdb[8]);
  ReadCdFields(uint16_t(FOutputSectorSize), cdb[9], cdb[10]);
  if (!Send(cdb, Data, SectorCount * FOutputSectorSize)) return false;
  Deinterleave(Data, SectorCount);
  return true;
}

bool TReadMethodDriver::ReadCdda96(uint8_t* Data, uint32_t Sector, uint32_t SectorCount) {
  for (uint32_t i = 0; i < SectorCount; ++i) {
    uint8_t* p = Data + size_t(i) * 2448;
    uint8_t read10[16] = {0x28};
    WriteBigEndianLongWord(read10 + 2, Sector + i);
    WriteBigEndianWord(read10 + 7, 1);
    if (!Send(read10, p, kRawSize)) return false;
    uint8_t sub[16] = {0xD8};
    WriteBigEndianLongWord(sub + 2, Sector + i);
    WriteBigEndianLongWord(sub + 6, 1);
    sub[10] = 3;
    if (!Send(sub, p + kRawSize, 96)) return false;
    DeinterleaveSubchannel(p + kRawSize, p + kRawSize);
  }
  return true;
}

// --- the reading loop ------------------------------------------------------------------

TReadMethodDriver::ChunkEnd TReadMethodDriver::ReadChunk(uint8_t* Data, uint32_t Sector, uint32_t Count) {
  for (int attempt = 0; attempt < FLogicalReadRetry; ++attempt) {
    if (FSyncOfs != 0 ? ReadShifted(Data, Sector, Count) : ReadCD(Data, Sector, Count)) return ChunkEnd::Read;
    if (FDev == nullptr) return ChunkEnd::Stop;
    const uint8_t key = FDev->SenseKey(), asc = FDev->Asc(), ascq = FDev->AscQ();
    if (key == 0x02 && asc == 0x3A) return ChunkEnd::Stop;
    if ((key == 0x05 && asc == 0x6F && ascq == 0x03) || (key == 0x03 && (asc == 0x10 || asc == 0x11))) {
      DriveDebugOutput("Read error: " + FDev->GetSenseDetails());
      return ChunkEnd::Stop;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Unhandled read error at sector %u ", Sector);
    DriveDebugOutput(text + FDev->GetSenseDetails());
  }
  return ChunkEnd::Failed;
}

bool TReadMethodDriver::Read(uint8_t* Data, uint32_t Sector, uint32_t SectorCount) {
  if (FOutputSectorSize == 0) return false;
  bool all = true;
  for (uint32_t done = 0; done < SectorCount;) {
    const uint32_t n = std::min(kChunkSectors, SectorCount - done);
    uint8_t* p = Data + size_t(done) * FOutputSectorSize;
    const ChunkEnd end = ReadChunk(p, Sector + done, n);
    if (end == ChunkEnd::Stop) {
      std::memset(p, 0, size_t(SectorCount - done) * FOutputSectorSize);
      return false;
    }
    if (end == ChunkEnd::Failed) {
      std::memset(p, 0, size_t(n) * FOutputSectorSize);
      all = false;
    }
    done += n;
  }
  return all;
}

bool TReadMethodDriver::WaitReady() { return FDev != nullptr && FDev->Ready(kReadyWaitSec, nullptr); }

bool TReadMethodDriver::Resynchronise(uint32_t Sector) {
  FStorageFull = false;
  if (!WaitReady()) return false;
  std::vector<uint8_t> raw(FOutputSectorSize);
  if (!ReadCD(raw.data(), Sector, 1)) return false;
  int offset = 0, address = 0;
  uint8_t mode = 0;
  if (!FindRawSectorSync(raw.data(), offset, address, mode)) return false;
  const int diff = address - int(Sector) - 150;
  if (std::abs(diff) > kMaxLbaShift || int64_t(Sector) - diff < 0) return false;
  FSyncOfs = offset;
  FDiffLba = diff;
  if (!ReadCD(raw.data(), uint32_t(int64_t(Sector) - FDiffLba), 1)) return false;
  std::memcpy(FStoredData.data(), raw.data() + FSyncOfs, size_t(kRawSize - FSyncOfs));
  FStorageFull = true;
  return true;
}

void TReadMethodDriver::Assemble(uint8_t* Data, const uint8_t* Raw, uint32_t Count) {
  const size_t carried = size_t(kRawSize - FSyncOfs);
  for (uint32_t k = 0; k < Count; ++k) {
    uint8_t* out = Data + size_t(k) * FOutputSectorSize;
    const uint8_t* drive = Raw + size_t(k) * FOutputSectorSize;
    std::memcpy(out, FStoredData.data(), carried);
    std::memcpy(out + carried, drive, size_t(FSyncOfs));
    // Sub-channel bytes, where delivered, stay those of the drive sector.
    std::memcpy(out + kRawSize, drive + kRawSize, FOutputSectorSize - kRawSize);
    std::memcpy(FStoredData.data(), drive + FSyncOfs, carried);
    ScrambleSector(out);
  }
}

bool TReadMethodDriver::ReadShifted(uint8_t* Data, uint32_t Sector, uint32_t Count) {
  std::vector<uint8_t> raw(size_t(Count) * FOutputSectorSize);
  const auto from = [&] { return int64_t(Sector) - FDiffLba + 1; };
  if (FStorageFull && from() >= 0 && ReadCD(raw.data(), uint32_t(from()), Count)) {
    if (std::memcmp(raw.data() + FSyncOfs, kSync, sizeof kSync) == 0) {
      Assemble(Data, raw.data(), Count);
      return true;
    }
  }
  if (!Resynchronise(Sector) || !ReadCD(raw.data(), uint32_t(from()), Count)) return false;
  Assemble(Data, raw.data(), Count);
  return true;
}

// --- method searches ---------------------------------------------------------------------

namespace {

std::vector<TREAD_METHOD> FastList(uint16_t size) {
  const int i = SizeIndex(size);
  return {
      TREAD_METHOD(RM_SCSI_12_2352_82 + i), TREAD_METHOD(RM_SCSI_12_2352_04 + i), TREAD_METHOD(RM_SCSI_2352_82 + i),
      TREAD_METHOD(RM_SCSI_2352_04 + i),    TREAD_METHOD(RM_SCSI_06_2352_82 + i), TREAD_METHOD(RM_SCSI_06_2352_04 + i),
      TREAD_METHOD(RM_CDDA_2352 + i),       TREAD_METHOD(RM_NEC_2352 + i),        TREAD_METHOD(RM_C2_2352 + i)};
}

std::vector<TREAD_METHOD> SearchList(TREAD_TYPE type) {
  const auto with = [](TREAD_METHOD first, std::vector<TREAD_METHOD> rest) {
    rest.insert(rest.begin(), first);
    return rest;
  };
  switch (type) {
    case RT_SAFE: return {RM_MMC, RM_SCSI_2352_00, RM_SCSI_06_2352_00, RM_SCSI_12_2352_00};
    case RT_SAFE_PQ: return {RM_MMC_PQ, RM_SCSI_2368_00, RM_SCSI_06_2368_00, RM_SCSI_12_2368_00};
    case RT_SAFE_PW: return {RM_MMC_PW, RM_SCSI_2448_00, RM_SCSI_06_2448_00, RM_SCSI_12_2448_00};
    case RT_FAST: return FastList(2352);
    case RT_FAST_PQ: return FastList(2368);
    case RT_FAST_PW: return FastList(2448);
    case RT_AUDIO: return with(RM_MMC, FastList(2352));
    case RT_AUDIO_PQ: return with(RM_MMC_PQ, FastList(2368));
    case RT_AUDIO_PW: return with(RM_MMC_PW, FastList(2448));
    case RT_DVD: return {RM_SCSI_2048_00, RM_MMC_2048, RM_SCSI_12_2048_00, RM_SCSI_06_2048_00};
  }
  return {};
}

bool Near(int address, int64_t target) { return std::abs(int64_t(address) - 150 - target) <= kMaxLbaShift; }

}  // namespace

bool TReadMethodDriver::TestRead(TREAD_TYPE type, uint32_t FromSector) {
  const uint32_t count = type == RT_DVD ? 16 : 2;
  std::vector<uint8_t> data(size_t(count) * FOutputSectorSize);
  if (!ReadCD(data.data(), FromSector, count)) return false;
  const bool header = type == RT_SAFE || type == RT_SAFE_PQ || type == RT_SAFE_PW;
  const bool sync = type == RT_FAST || type == RT_FAST_PQ || type == RT_FAST_PW;
  const bool q = type == RT_SAFE_PQ || type == RT_FAST_PQ || type == RT_AUDIO_PQ;
  const bool pw = type == RT_SAFE_PW || type == RT_FAST_PW || type == RT_AUDIO_PW;
  for (uint32_t i = 0; i < count && (header || sync || q || pw); ++i) {
    const uint8_t* s = data.data() + size_t(i) * FOutputSectorSize;
    if (header && (std::memcmp(s, kSync, sizeof kSync) != 0 || BcdMsfToFrames(s + 12) != int(FromSector + i) + 150))
      return false;
    if (q && !Near(BcdMsfToFrames(s + 2359), FromSector)) {
      FSubCheckFailed = true;
      return false;
    }
    if (pw && !Near(BcdMsfToFrames(s + 2371), int64_t(FromSector) + i)) {
      FSubCheckFailed = true;
      return false;
    }
    if (sync) {
      int offset = 0, address = 0;
      uint8_t mode = 0;
      // Each test sector against its own address: the second one's header is one further on.
      if (!FindRawSectorSync(s, offset, address, mode) || !Near(address, int64_t(FromSector) + i)) return false;
      FSyncOfs = offset;
      FDiffLba = address - int(FromSector + i) - 150;
      FStorageFull = false;
    }
  }
  return true;
}

bool TReadMethodDriver::Search(TREAD_TYPE type, uint32_t FromSector) {
  if (!BindDevice()) return false;
  FSubCheckFailed = false;
  for (TREAD_METHOD m : SearchList(type)) {
    if (OnTestProgress) OnTestProgress(*this, type, m);
    SetRead_Method(m);
    if (!FRead_Ready) continue;
    if (!WaitReady()) return false;
    if (TestRead(type, FromSector)) return true;
  }
  SetRead_Method(RM_Unsupported);
  return false;
}

bool TReadMethodDriver::FindSafeReadMethod(uint32_t FromSector, uint32_t Range) {
  if (Range == 0) return Search(RT_SAFE, FromSector);
  for (uint32_t i = 0; i <= 4; ++i)
    if (Search(RT_SAFE, FromSector + uint32_t(uint64_t(Range) * i / 4))) return true;
  return false;
}
bool TReadMethodDriver::FindSafeReadPQMethod(uint32_t FromSector) { return Search(RT_SAFE_PQ, FromSector); }
bool TReadMethodDriver::FindSafeReadPWMethod(uint32_t FromSector) { return Search(RT_SAFE_PW, FromSector); }
bool TReadMethodDriver::FindFastReadMethod(uint32_t FromSector) { return Search(RT_FAST, FromSector); }
bool TReadMethodDriver::FindFastReadPQMethod(uint32_t FromSector) { return Search(RT_FAST_PQ, FromSector); }
bool TReadMethodDriver::FindFastReadPWMethod(uint32_t FromSector) { return Search(RT_FAST_PW, FromSector); }
bool TReadMethodDriver::FindAudioReadMethod(uint32_t FromSector) { return Search(RT_AUDIO, FromSector); }
bool TReadMethodDriver::FindAudioReadPQMethod(uint32_t FromSector) { return Search(RT_AUDIO_PQ, FromSector); }
bool TReadMethodDriver::FindAudioReadPWMethod(uint32_t FromSector) { return Search(RT_AUDIO_PW, FromSector); }
bool TReadMethodDriver::FindDvdReadMethod(uint32_t FromSector) { return Search(RT_DVD, FromSector); }
