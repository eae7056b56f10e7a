#pragma once
// TSense: the sense of one command, whole (SPC-3 4.5.3, fixed format): sense key,
// additional sense code and qualifier, and the sense-key-specific field (bytes 15-17).
// The predicates name the conditions the drive layer and the write loop act on; the
// text comes from the one table in SenseCodes.cpp.

#include <cstdint>
#include <string>

#include "drive/scsi/SenseCodes.h"

// Sense keys (SPC-3 table 27).
enum : uint8_t {
  kSenseNoSense = 0x00,
  kSenseNotReady = 0x02,
  kSenseMediumError = 0x03,
  kSenseIllegalRequest = 0x05,
  kSenseUnitAttention = 0x06,
};

// Additional sense codes acted on by code (MMC-6 annex F).
enum : uint8_t {
  kAscLogicalUnitNotReady = 0x04,
  kAscWriteError = 0x0C,
  kAscLbaOutOfRange = 0x21,
  kAscNotReadyToReadyChange = 0x28,
  kAscMediumNotPresent = 0x3A,
};

struct TSense {
  uint8_t Key = 0;
  uint8_t Asc = 0;
  uint8_t AscQ = 0;
  uint32_t KeySpecific = 0;

  constexpr bool Is(uint8_t key, uint8_t asc) const { return Key == key && Asc == asc; }
  constexpr bool Is(uint8_t key, uint8_t asc, uint8_t ascq) const { return Is(key, asc) && AscQ == ascq; }

  // No sense data at all: 00/00/00.
  constexpr bool IsNone() const { return Is(kSenseNoSense, 0, 0); }
  // ASC 04h with ASCQ 00h-08h, whatever the key: the unit is not ready for a cause
  // that passes (not reportable, becoming ready, initialising, manual intervention,
  // format, rebuild, recalculation, operation or long write in progress).
  constexpr bool IsLogicalUnitNotReady() const { return Asc == kAscLogicalUnitNotReady && AscQ <= 0x08; }
  // 02/04/01: the drive is still reading a medium just inserted.
  constexpr bool IsBecomingReady() const { return Is(kSenseNotReady, kAscLogicalUnitNotReady, 0x01); }
  // 02/04/04-08: format, rebuild, recalculation, operation or long write in progress.
  constexpr bool IsLongOperationInProgress() const {
    return Is(kSenseNotReady, kAscLogicalUnitNotReady) && AscQ >= 0x04 && AscQ <= 0x08;
  }
  // 02/04/08.
  constexpr bool IsLongWriteInProgress() const { return Is(kSenseNotReady, kAscLogicalUnitNotReady, 0x08); }
  // 06/28/00: not ready to ready change, the medium may have changed.
  constexpr bool IsMediumMayHaveChanged() const { return Is(kSenseUnitAttention, kAscNotReadyToReadyChange, 0x00); }
  // 03/0C/07: write error, recovery needed.
  constexpr bool IsWriteErrorRecoveryNeeded() const { return Is(kSenseMediumError, kAscWriteError, 0x07); }
  // 05/21/02: invalid address for write.
  constexpr bool IsInvalidAddressForWrite() const { return Is(kSenseIllegalRequest, kAscLbaOutOfRange, 0x02); }

  // The codes with their vendor-unique half (80h-FFh of ASC and of ASCQ) folded onto
  // the standard code below it: the write loop takes a drive's own variant of a
  // condition for the condition.
  constexpr TSense WithVendorCodesFolded() const {
    return {Key, uint8_t(Asc & 0x7F), uint8_t(AscQ & 0x7F), KeySpecific};
  }

  std::string Text() const { return SenseCodeToText(Key, Asc, AscQ); }
};
