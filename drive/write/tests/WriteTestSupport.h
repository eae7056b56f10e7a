#pragma once
// Test support of the write module: a scheduler whose timers fire on a virtual clock,
// and a virtual recorder reached through the pass-through drive object.

#include <QStringList>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drive/scsi/DeviceOpener.h"
#include "drive/scsi/SptiDevice.h"
#include "drive/write/LongOpScheduler.h"
#include "platform/clock/Clock.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/MediumState.h"
#include "platform/scsi/PassThrough.h"

class TWriteEngine;

namespace fenwix::test {

// Timers fire in order of due time, the virtual clock jumping to each; queued calls
// from other threads run on the waiting (main) thread.
class FakeScheduler final : public ILongOpScheduler {
 public:
  explicit FakeScheduler(platform::VirtualClock& clock) : clock_(clock) {}
  std::unique_ptr<ILongOpTimer> CreateTimer() override;
  bool WaitUntil(const std::function<bool()>& done) override;
  void Post(std::function<void()> call) override;
  int Ticks() const { return ticks_; }
  // How long WaitUntil waits before it fails: seconds of real time, and rounds.
  void SetPatience(std::chrono::seconds realLimit, int rounds) {
    realLimit_ = realLimit;
    rounds_ = rounds;
  }

  struct Timer;

 private:
  bool RunPosted();
  platform::VirtualClock& clock_;
  std::vector<Timer*> timers_;
  std::mutex lock_;
  std::condition_variable posted_cv_;
  std::deque<std::function<void()>> posted_;
  int ticks_ = 0;
  std::chrono::seconds realLimit_{60};
  int rounds_ = 200000;
  friend struct Timer;
};

// A command as the drive object sent it to the recorder, with the answer.
struct SentCommand {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> dataOut;
  uint8_t status = 0;
  uint32_t sense = 0;  // key/ASC/ASCQ as 0xKKAAQQ when status is 2
};

// A virtual recorder ("bd" preset: CD, DVD and BD) with a blank disc, reached by drive
// letter, on a virtual clock with the fake scheduler installed.
class Recorder {
 public:
  explicit Recorder(const std::string& medium);
  ~Recorder();
  TSptiDevice& Drive() { return *drive_; }
  const std::string& Folder() const { return folder_; }
  platform::VirtualClock& Clock() { return clock_; }
  FakeScheduler& Scheduler() { return scheduler_; }
  platform::vrec::MediumState State() const;
  void Faults(const std::vector<platform::vrec::FaultRule>& rules) const;
  // Commands the recorder saw since the last ClearLog, all or those with an opcode.
  const std::vector<SentCommand>& Sent() const { return *sent_; }
  std::vector<SentCommand> Sent(uint8_t opcode) const;
  void ClearLog();
  // Off: the log keeps no data of WRITE(10) and WRITE(12), for writes of gigabytes.
  void KeepWrittenData(bool keep) { *keepWritten_ = keep; }

  // WRITE(10) of the sectors from lba in chunks of 16; false at the first refusal.
  bool Write(int64_t lba, const std::vector<uint8_t>& data, uint32_t sectorSize = 2048);
  // READ(10) of count 2048-byte sectors; empty when refused.
  std::vector<uint8_t> Read(int64_t lba, int count);

 private:
  platform::VirtualClock clock_;
  platform::ScopedClock useClock_;
  FakeScheduler scheduler_;
  ScopedLongOpScheduler useScheduler_;
  std::string folder_;
  std::shared_ptr<std::vector<SentCommand>> sent_ = std::make_shared<std::vector<SentCommand>>();
  std::shared_ptr<bool> keepWritten_ = std::make_shared<bool>(true);
  ScopedDeviceOpener opener_;
  std::unique_ptr<TSptiDevice> drive_;
};

platform::vrec::FaultRule SenseFault(int opcode, const std::string& sense, int from = 1, int to = 1);

// Every line the engine logs, formatted.
QStringList* CaptureLog(TWriteEngine& engine);

std::vector<uint8_t> Sectors(size_t count, uint8_t seed);

// Prepares a data write of blocks sectors on the recorder's disc and writes them from
// sector 0 with the Sectors pattern of seed.
::testing::AssertionResult WriteFirstSession(Recorder& rec, TWriteEngine& e, int32_t blocks, uint8_t seed,
                                             bool multisession);

}  // namespace fenwix::test
