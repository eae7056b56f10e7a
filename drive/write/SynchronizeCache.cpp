#include "drive/write/SynchronizeCache.h"

#include "drive/mmc/DiscInformation.h"
#include "drive/scsi/AbstractDevice.h"

TSynchronizeCache::TSynchronizeCache(TAbstractDevice* aDevice) : TLongOp(aDevice) {
  OpName = "Flush device cache";
  NormalDefaultTime = 2640.0f;
  CompletionTimeOutMs = 15000;
}

bool TSynchronizeCache::StartSync() {
  if (InProgress()) return true;
  LoadEstimate();
  Start();
  FReads = 0;
  // SYNCHRONIZE CACHE(10), immediate.
  uint8_t cdb[16] = {0x35, 0x02};
  if (!SendImmediate(cdb)) {
    Complete(false);
    return false;
  }
  PollWithBackoff();
  return WaitForCompletion();
}

// The drive answers READ DISC INFORMATION again once the flush is done; the fourth
// good answer (or the first after the time-out) ends it.
void TSynchronizeCache::PollStep() {
  uint8_t sense[kSenseBufferSize] = {};
  TDiscInformation info(Device());
  if (info.ReadPage(sense)) {
    const bool done = IsTimedOut() || FReads > 2;
    ++FReads;
    if (done) {
      StoreDuration();
      Complete(true);
    }
    return;
  }
  if (FailedOnDeferredError()) return;
  const uint8_t key = sense[2] & 0x0F, asc = sense[12], ascq = sense[13];
  // A medium or hardware error is the drive's word that the flush failed.
  if (key == 2 && asc == 0x04 && (ascq == 0x07 || ascq == 0x08))
    TrackProgress(sense);
  else if (key == 3 || key == 4 || IsTimedOut())
    FailWithSense(sense);
}
