#pragma once
// The layer break of an existing ISO image for a dual-layer medium: a cell or VOBU
// start of its DVD-Video title sets, on a multiple of 16 sectors, between half of the
// image and half of the medium.

#include <QString>
#include <cstdint>

class TLayerBreakInIsofile {
 public:
  static constexpr int32_t kDefaultMediaSectors = 4173824;

  // A medium size of 0 or less means a DVD+R DL.
  TLayerBreakInIsofile(const QString& aIsoName, int32_t aMediaSectorSize);

  const QString& IsoName() const { return FIsoName; }
  int64_t Isosize() const { return FIsosize; }
  bool LayerBreakFound() const { return FLayerBreakFound; }
  uint32_t LayerBreakLba() const { return FLayerBreakLba; }
  int32_t MediaSectorSize() const { return FMediaSectorSize; }
  // Why an image with DVD-Video title sets got no break (also logged); else empty.
  const QString& NoBreakReason() const { return FNoBreakReason; }

 private:
  void DetermineLb();

  int64_t FIsosize = 0;
  QString FIsoName;
  QString FNoBreakReason;
  uint32_t FLayerBreakLba = 0;
  bool FLayerBreakFound = false;
  int32_t FMediaSectorSize;
};
