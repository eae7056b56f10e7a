#pragma once
// Erasing CD-RW and DVD-RW with BLANK (whole disc, or minimal with QuickOp), polled
// with TEST UNIT READY. No time-out cuts off a drive that keeps reporting progress.

#include "drive/write/LongOp.h"

class TBlankMedia : public TLongOp {
 public:
  explicit TBlankMedia(TAbstractDevice* aDevice);

  bool StartBlank();
  bool CanBlank();
  bool IsBlank();

 protected:
  void PollStep() override;
};
