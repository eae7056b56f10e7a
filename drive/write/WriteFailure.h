#pragma once
// What the write loop makes of a WRITE(10) that the drive refused, from its sense. The
// codes are taken with their vendor-unique half folded onto the standard one.

#include "drive/scsi/Sense.h"

enum class TWriteFailure {
  NoSense,         // 00/00/00: the drive said nothing; retry after a pause
  UnitNotReady,    // key 0 or 2, 04/00-08: busy (long write...); wait for room or readiness
  Transient,       // key 0 with a code of its own from 01/01 up: ask for readiness, retry
  RecoveryNeeded,  // 03/0C/07: write error, the drive's recover sequence
  Fatal,           // anything else, 00/00/xx and 00/01/00 among them: give up
};

TWriteFailure ClassifyWriteFailure(const TSense& sense);
