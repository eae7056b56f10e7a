// The read speed methods and the read error recovery page of TReadMethodDriver.
#include <algorithm>
#include <cmath>

#include "drive/mmc/Performance.h"
#include "drive/read/ReadMethodDriver.h"
#include "drive/scsi/AbstractDevice.h"
#include "drive/scsi/AspiBase.h"

namespace {

constexpr uint32_t kSpeedTimeOutMs = 40000;
constexpr uint32_t kDefaultEndLba = 2300000;

}  // namespace

// --- read speed ------------------------------------------------------------------------

void TReadMethodDriver::SetSpeedSet_Method(int m) {
  switch (m & 0x7F) {
    case SS_MMC: FSpeedSet = &TReadMethodDriver::SpeedMmc; break;
    case SS_NEWMMC: FSpeedSet = &TReadMethodDriver::SpeedNewMmc; break;
    case SS_PLEXTOR: FSpeedSet = &TReadMethodDriver::SpeedPlextor; break;
    case SS_PHILIPS: FSpeedSet = &TReadMethodDriver::SpeedPhilips; break;
    default: FSpeedSet = &TReadMethodDriver::SpeedFail; break;
  }
  FSpeedSet_Method = TSPEEDSET_METHOD(std::min(m & 0x7F, int(SS_NEWMMC)));
  if (FCurrentReadRate != 0) FSpeedSet_Ok = (this->*FSpeedSet)(FCurrentReadRate);
}

void TReadMethodDriver::SetReadRate(uint16_t v) {
  FSpeedSet_Ok = (this->*FSpeedSet)(v);
  if (FSpeedSet_Ok) FCurrentReadRate = v;
}

void TReadMethodDriver::ResetReadRate() {
  if (FCurrentReadRate != 0) FSpeedSet_Ok = (this->*FSpeedSet)(FCurrentReadRate);
}

bool TReadMethodDriver::FindSpeedSetMethod(uint16_t aRate) {
  if (!BindDevice()) return false;
  FCurrentReadRate = aRate;
  for (TSPEEDSET_METHOD m : {SS_MMC, SS_NEWMMC, SS_PLEXTOR, SS_PHILIPS}) {
    SetSpeedSet_Method(m);
    if (FSpeedSet_Ok) {
      SetReadRate(0xFFFF);
      return true;
    }
  }
  FSpeedSet_Method = SS_UNSUPPORTED;
  FSpeedSet = &TReadMethodDriver::SpeedFail;
  FSpeedSet_Ok = false;
  FCurrentReadRate = 0xFFFF;
  return false;
}

bool TReadMethodDriver::SpeedMmc(uint16_t Rate) {
  uint8_t cdb[16] = {0xBB};
  WriteBigEndianWord(cdb + 2, Rate);
  WriteBigEndianWord(cdb + 4, 0xFFFF);
  return Send(cdb, nullptr, 0, false, kSpeedTimeOutMs);
}

bool TReadMethodDriver::SpeedNewMmc(uint16_t Rate) {
  if (FDev == nullptr) return false;
  TGetPerformance performance(FDev);
  performance.DataType = 0x10;
  uint32_t end = kDefaultEndLba;
  if (performance.ReadPage() && performance.EndLba(0) != 0) end = performance.EndLba(0);
  uint8_t descriptor[28] = {};
  WriteBigEndianLongWord(descriptor + 8, end);
  WriteBigEndianLongWord(descriptor + 12, Rate);
  WriteBigEndianLongWord(descriptor + 16, 1000);
  WriteBigEndianLongWord(descriptor + 20, 0xFFFF);
  WriteBigEndianLongWord(descriptor + 24, 1000);
  for (uint8_t flags : {uint8_t(0x08), uint8_t(0x00)}) {
    descriptor[0] = flags;
    uint8_t cdb[16] = {0xB6};
    WriteBigEndianWord(cdb + 9, sizeof descriptor);
    if (Send(cdb, descriptor, sizeof descriptor, true, kSpeedTimeOutMs)) return true;
  }
  return false;
}

bool TReadMethodDriver::SpeedPlextor(uint16_t Rate) {
  if (FDev == nullptr) return false;
  const uint8_t code = Rate <= 351    ? 0
                       : Rate <= 704  ? 1
                       : Rate <= 1410 ? 3
                       : Rate <= 2115 ? 4
                       : Rate <= 5643 ? 5
                                      : 0xFF;
  const uint8_t page[4] = {
      0x31, 2, code,
      uint8_t((NoSlowdownOnError ? 1 : 0) | (DisableSpinupWait ? 2 : 0) | (DisableAntiVibration ? 4 : 0))};
  return FDev->Mode_Select(0, 0, page);
}

bool TReadMethodDriver::SpeedPhilips(uint16_t Rate) {
  if (FDev == nullptr) return false;
  uint8_t page[8] = {0x23, 6};
  page[4] = uint8_t(std::lround(Rate / 176.4));
  return FDev->Mode_Select(0, 0, page);
}

// --- error recovery page 01h ------------------------------------------------------------

bool TReadMethodDriver::ReadErrorPage() {
  if (FDev == nullptr) return false;
  uint16_t size = 0;
  uint8_t density = 0;
  FDefault_MP01.fill(0);
  const bool defaults = FDev->Mode_Sense(0x01, size, density, FDefault_MP01.data(), 12, 2);
  FChangeable_MP01.fill(0xFF);
  FErrorModeGet_OK = FDev->Mode_Sense(0x01, size, density, FChangeable_MP01.data(), 12, 1);
  if (defaults) {
    FChangeable_MP01[0] = FDefault_MP01[0];
    FChangeable_MP01[1] = FDefault_MP01[1];
  }
  return defaults && FErrorModeGet_OK;
}

bool TReadMethodDriver::ErrorMode8() {
  if (FDev == nullptr) return false;
  uint8_t page[8] = {0x01, 0x06, ErrorRecovery, ReadRetryCount, uint8_t(DisableEjectIfBadDisc ? 1 : 0)};
  if (FErrorModeGet_OK)
    for (int i = 2; i < 8; ++i) page[i] &= FChangeable_MP01[size_t(i)];
  return FDev->Mode_Select(0, 0, page);
}

bool TReadMethodDriver::ErrorMode12() {
  if (FDev == nullptr) return false;
  uint8_t page[12] = {0x01, 0x0A, ErrorRecovery, ReadRetryCount, uint8_t(DisableEjectIfBadDisc ? 1 : 0)};
  WriteBigEndianWord(page + 10, RecoveryTimeLimit);
  if (FErrorModeGet_OK) {
    page[0] = FChangeable_MP01[0];
    page[1] = FChangeable_MP01[1];
    for (int i = 2; i < 12; ++i) page[i] &= FChangeable_MP01[size_t(i)];
  }
  // The page length comes from the drive: never send more than the 12 bytes held.
  page[1] = std::min<uint8_t>(page[1], 0x0A);
  return FDev->Mode_Select(0, 0, page);
}

bool TReadMethodDriver::FindErrorModeMethod(uint8_t aErrorRecovery) {
  if (!BindDevice()) return false;
  FErrorModeSet_Method = EM_UNSUPPORTED;
  FErrorModeSet = &TReadMethodDriver::ErrorModeFail;
  FErrorModeSet_OK = false;
  if (!ReadErrorPage()) return false;
  ErrorRecovery = aErrorRecovery;
  const auto found = [&](TERRORMODE_METHOD m, TERRORMODEFUNC f) {
    FErrorModeSet_Method = m;
    FErrorModeSet = f;
    FErrorModeSet_OK = true;
    return true;
  };
  if (ErrorMode12()) return found(EM_MP01_12, &TReadMethodDriver::ErrorMode12);
  if (ErrorMode8()) return found(EM_MP01_8, &TReadMethodDriver::ErrorMode8);
  ErrorRecovery = ReadRetryCount = 0;
  DisableEjectIfBadDisc = false;
  RecoveryTimeLimit = 0;
  if (ErrorMode12()) return found(EM_MP01_12, &TReadMethodDriver::ErrorMode12);
  return false;
}

bool TReadMethodDriver::SetDefaultErrorMode() {
  if (FDev == nullptr || (FDefault_MP01[0] & 0x3F) != 0x01) return false;
  std::array<uint8_t, 12> page = FDefault_MP01;
  page[0] &= 0x3F;  // the parameters-savable bit is reserved in MODE SELECT
  page[1] = std::min<uint8_t>(page[1], 0x0A);
  return FDev->Mode_Select(0, 0, page.data());
}
