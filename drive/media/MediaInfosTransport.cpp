#include "drive/media/MediaInfosTransport.h"

TMediaInfosTransport::~TMediaInfosTransport() { RemoveDeviceChangeHandler(); }

void TMediaInfosTransport::HoldDeviceChanges() { FHeld = true; }

void TMediaInfosTransport::ReleaseDeviceChanges() {
  FHeld = false;
  if (!FMissed) return;
  FMissed = false;
  TAspi::DoDeviceArrivalOrRemoval();
}

void TMediaInfosTransport::DoDeviceArrivalOrRemoval() {
  if (FHeld) {
    FMissed = true;
    return;
  }
  TAspi::DoDeviceArrivalOrRemoval();
}
