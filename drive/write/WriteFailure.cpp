#include "drive/write/WriteFailure.h"

TWriteFailure ClassifyWriteFailure(const TSense& sense) {
  const TSense s = sense.WithVendorCodesFolded();
  if (s.IsNone()) return TWriteFailure::NoSense;
  if ((s.Key == kSenseNoSense || s.Key == kSenseNotReady) && s.IsLogicalUnitNotReady())
    return TWriteFailure::UnitNotReady;
  if (s.Key == kSenseNoSense && (s.Asc > 0x01 || (s.Asc == 0x01 && s.AscQ > 0))) return TWriteFailure::Transient;
  if (s.IsWriteErrorRecoveryNeeded()) return TWriteFailure::RecoveryNeeded;
  return TWriteFailure::Fatal;
}
