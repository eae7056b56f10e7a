#pragma once
// Erasing a DVD+RW by overwriting its start (QuickOp: 1024 sectors) or all of it with
// zeros from a thread of its own, leaving an empty primary volume descriptor at sector
// 16 and a set terminator at 17. The main-thread timer only reports progress; the
// completion is a queued call to the main thread when the thread ends. While the
// thread runs nothing else may send commands to the drive.

#include <atomic>
#include <memory>
#include <thread>

#include "drive/write/LongOp.h"

class TBlankPlusRW : public TLongOp {
 public:
  explicit TBlankPlusRW(TAbstractDevice* aDevice);
  ~TBlankPlusRW() override;

  // False while running. Never waits, even when Synchronous.
  bool StartBlank();
  // The erase stops before its next chunk and fails.
  void Cancel() { FCancel = true; }
  int32_t CurrentLba() const { return FCurrentLba.load(); }

 protected:
  void PollStep() override;

 private:
  // The erase itself, on the thread; the failure text goes to FFailureText.
  bool EraseBody();
  bool WriteChunk(int32_t lba, uint8_t* buffer);
  void ThreadEnded(bool ok);

  std::atomic<bool> FCancel{false};
  std::atomic<int32_t> FCurrentLba{0};
  std::atomic<int32_t> FLastLba{0};
  int64_t FLastWriteUs = 0;  // the thread's own
  std::string FThreadFailure;
  std::thread FThread;
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);  // outlives no queued call
};
