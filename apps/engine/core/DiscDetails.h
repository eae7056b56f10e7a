#pragma once
// What the destination checks need to know of the disc in the chosen writer, read
// once per look at the drive so the checks themselves never talk to it.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "drive/mmc/DiscStatus.h"

class TWriteEngine;

struct TDiscDetails {
  bool Present = false;  // a disc the drive could read the profile of
  bool Ready = true;     // false: TEST UNIT READY kept failing with this disc in
  QString NotReadyText;  // why: the sense of the last readiness test
  uint16_t Profile = 0;
  QString ProfileName;
  TDiscStatus DiscStatus = TDiscStatus::Empty;
  bool Erasable = false;
  int Sessions = 0;
  int64_t BlankSize = 0;  // bytes once blank
  int64_t FreeSize = 0;   // bytes free as it is
  int32_t FirstSector = 0;
  bool PacketFormatted = false;
  bool HdBurnSupport = false;
  QString MediumTypeText;
  bool WritesDvd = false;
  QStringList Speeds;  // "16x", "8x", ... fastest first
};

// Reads the disc through the engine. Sizes are in sectors of sectorSize bytes (2352
// for audio, whose capacities count whole frames; 2048 otherwise).
TDiscDetails ReadDiscDetails(TWriteEngine& engine, int sectorSize);

// Whether the profile is one of a rewritable disc.
bool RewritableProfile(uint16_t profile);
