#pragma once
// SEND DISC STRUCTURE (BFh, MMC-5 6.38) of the two settings sent before writing DVD
// media: the time stamp (format 0Fh) and the layer-0 size of a dual-layer disc (20h).

#include <QDateTime>
#include <cstdint>

#include "drive/scsi/AbstractDevice.h"

class TDvdSetTimeStamp {
 public:
  // The time stamp is the local time at creation.
  explicit TDvdSetTimeStamp(TAbstractDevice* dev);

  QDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(const QDateTime& v) { FTimeStamp = v; }
  // Year to second as big-endian numbers in a 22-byte list (data length 18).
  bool SendTimeStamp();

 private:
  QDateTime FTimeStamp;
  TAbstractDevice* FDev;
};

class TDvdSetL0Size {
 public:
  explicit TDvdSetL0Size(TAbstractDevice* dev) : FDev(dev) {}

  uint32_t OptimalL0Size() const { return FOptimalL0Size; }
  // Rounded down to a multiple of 16, at least 512000.
  void SetOptimalL0Size(uint32_t v);
  bool SendOptimalL0Size();

 private:
  TAbstractDevice* FDev;
  uint32_t FOptimalL0Size = 2086912;
};
