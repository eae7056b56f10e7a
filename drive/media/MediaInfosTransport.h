#pragma once
// The drive list's transport as the writer list uses it: a device change that arrives
// while the writer list scans its drives waits until the scan has ended, so the drive
// objects the scan sends on are never changed under it.

#include "drive/scsi/AspiConnector.h"

class TMediaInfosTransport : public TAspi {
 public:
  // The device-change thread calls into this object: it ends before the object does.
  ~TMediaInfosTransport() override;

  // Device changes wait from now on.
  void HoldDeviceChanges();
  // Ends the wait and handles a change that came meanwhile.
  void ReleaseDeviceChanges();

 protected:
  void DoDeviceArrivalOrRemoval() override;

 private:
  bool FHeld = false, FMissed = false;
};
