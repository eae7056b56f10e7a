#pragma once
// Flushing the recorder's cache as a long operation: SYNCHRONIZE CACHE with the
// immediate bit, then READ DISC INFORMATION until the drive answers again.

#include "drive/write/LongOp.h"

class TSynchronizeCache : public TLongOp {
 public:
  explicit TSynchronizeCache(TAbstractDevice* aDevice);
  bool StartSync();

 protected:
  void PollStep() override;

 private:
  int FReads = 0;  // disc-information reads that succeeded
};
