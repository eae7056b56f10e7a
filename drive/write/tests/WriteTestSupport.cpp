/*
 * Runs write tests on virtual time against a recorder kept in a folder, logging the commands that
 * reach it. Recorder's opener wraps each device it opens in a LoggingDevice, so what the drive
 * object sends passes through one shared log on its way down. Long operations run on
 * FakeScheduler: WaitUntil runs the posted calls, tests the condition, then jumps the clock to the
 * earliest timer and fires it. The lock guards just the posted queue, so timers must be created,
 * started and destroyed on the waiting thread.
 */
#include "drive/write/tests/WriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "drive/write/Write10.h"
#include "drive/write/WriteEngine.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualRecorder.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::test {

namespace vrec = platform::vrec;

// Registers a raw pointer to itself with the scheduler and removes it on destruction, so the
// scheduler must outlive its timers.
struct FakeScheduler::Timer final : ILongOpTimer {
  explicit Timer(FakeScheduler& s) : owner(s) { owner.timers_.push_back(this); }
  ~Timer() override { std::erase(owner.timers_, this); }
  void Start(int intervalMs, std::function<void()> t) override {
    interval = intervalMs;
    tick = std::move(t);
    due = owner.clock_.NowMs() + intervalMs;
    active = true;
  }
  void Stop() override { active = false; }
  bool Active() const override { return active; }

  FakeScheduler& owner;
  std::function<void()> tick;
  int64_t due = 0;
  int interval = 0;
  bool active = false;
};

std::unique_ptr<ILongOpTimer> FakeScheduler::CreateTimer() { return std::make_unique<Timer>(*this); }

void FakeScheduler::Post(std::function<void()> call) {
  {
    std::lock_guard guard(lock_);
    posted_.push_back(std::move(call));
  }
  posted_cv_.notify_all();
}

bool FakeScheduler::RunPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard guard(lock_);
    // Swapping the queue out lets the calls run without the lock: a call may Post again without
    // deadlock, and its new call waits for the next round.
    calls.swap(posted_);
  }
  for (auto& c : calls) c();
  return !calls.empty();
}

bool FakeScheduler::WaitUntil(const std::function<bool()>& done) {
  // Generous bounds: a run that never ends fails the test instead of hanging it.
  const auto realLimit = std::chrono::steady_clock::now() + realLimit_;
  for (int round = 0; round < rounds_; ++round) {
    RunPosted();
    if (done()) return true;
    Timer* next = nullptr;
    // On equal due times the timer created first wins, because a later one must be strictly
    // earlier to replace it.
    for (Timer* t : timers_)
      if (t->active && (!next || t->due < next->due)) next = t;
    bool posted = false;
    {
      // Another thread may be about to post: give it a moment before time moves on.
      std::unique_lock guard(lock_);
      // With no active timer just another thread can bring progress, hence the longer wait of 20
      // ms instead of 1.
      posted =
          posted_cv_.wait_for(guard, std::chrono::milliseconds(next ? 1 : 20), [this] { return !posted_.empty(); });
    }
    // A posted call runs, and may satisfy the condition, before the clock moves.
    if (posted) continue;
    if (std::chrono::steady_clock::now() > realLimit) break;
    if (!next) continue;
    // The clock may already be past the due time if a test advanced it; the timer then fires at
    // once and time never runs backwards.
    if (next->due > clock_.NowMs()) clock_.Advance(next->due - clock_.NowMs());
    // The next due time counts from now, so a late timer fires once instead of catching up:
    // interval 500, due 1000, clock at 2300 gives 2800. It is set before the tick so that a
    // Start() inside the tick has the last word.
    next->due = clock_.NowMs() + next->interval;
    ++ticks_;
    // The tick runs from a copy, since it may restart or destroy its own timer and with it the
    // stored function.
    std::function<void()> tick = next->tick;
    tick();
  }
  return done();
}

namespace {

// Passes every command on to the recorder and keeps it, with the answer, in the log.
class LoggingDevice final : public platform::IScsiDevice {
 public:
  LoggingDevice(std::unique_ptr<platform::IScsiDevice> inner, std::shared_ptr<std::vector<SentCommand>> log,
                std::shared_ptr<const bool> keepWritten)
      : inner_(std::move(inner)), log_(std::move(log)), keepWritten_(std::move(keepWritten)) {}
  bool ScsiPassThroughDirect(platform::SCSI_PASS_THROUGH_DIRECT_WITH_BUFFER& r) override {
    SentCommand c;
    c.cdb.assign(r.spt.Cdb, r.spt.Cdb + r.spt.CdbLength);
    const bool write = c.cdb[0] == 0x2A || c.cdb[0] == 0xAA;
    // Outgoing data is copied before the command goes down, while the caller's buffer holds what
    // was sent.
    if (r.spt.DataIn == platform::SCSI_IOCTL_DATA_OUT && r.spt.DataBuffer && (*keepWritten_ || !write)) {
      const auto* p = static_cast<const uint8_t*>(r.spt.DataBuffer);
      c.dataOut.assign(p, p + r.spt.DataTransferLength);
    }
    const bool ok = inner_->ScsiPassThroughDirect(r);
    c.status = r.spt.ScsiStatus;
    // Status 2 is CHECK CONDITION. Key, ASC and ASCQ come from bytes 2, 12 and 13 of fixed-format
    // sense, so 05/21/02 is logged as 0x052102.
    if (ok && c.status == 2)
      c.sense = uint32_t(r.ucSenseBuf[2] & 0x0F) << 16 | uint32_t(r.ucSenseBuf[12]) << 8 | r.ucSenseBuf[13];
    log_->push_back(std::move(c));
    return ok;
  }
  const platform::PassThroughTransport& LastTransport() const override { return inner_->LastTransport(); }
  uint32_t AlignmentMask() const override { return inner_->AlignmentMask(); }
  std::string BusType() const override { return inner_->BusType(); }
  std::string Path() const override { return inner_->Path(); }

 private:
  std::unique_ptr<platform::IScsiDevice> inner_;
  std::shared_ptr<std::vector<SentCommand>> log_;
  // Shared with the Recorder, so KeepWrittenData takes effect on devices that are already open.
  std::shared_ptr<const bool> keepWritten_;
};

}  // namespace

std::string NewDrive(const std::string& medium) {
  std::string folder = (MakeTempDir("rec") / "drive").string();
  vrec::CreateVirtualDrive(folder, "bd");
  vrec::InsertMedium(folder, medium);
  return folder;
}

Recorder::Recorder(const std::string& medium)
    : useClock_(clock_),
      scheduler_(clock_),
      useScheduler_(scheduler_),
      folder_(NewDrive(medium)),
      opener_([this](char, platform::DeviceOpenMode mode, std::string* error) {
        // Uses folder_, sent_ and keepWritten_, which are declared before opener_ and so exist by
        // the time a device is opened.
        std::unique_ptr<platform::IScsiDevice> device = platform::OpenScsiDevice(folder_, mode, error);
        if (!device) return device;
        return std::unique_ptr<platform::IScsiDevice>(
            std::make_unique<LoggingDevice>(std::move(device), sent_, keepWritten_));
      }) {
  // The opener above reaches the folder whatever the letter.
  const char letter = 'R';
  drive_ = std::make_unique<TSptiDevice>(nullptr, letter, 0);
  drive_->Ready(0);  // answers the unit attention of the insertion
}

Recorder::~Recorder() = default;

vrec::MediumState Recorder::State() const { return vrec::ReadDriveState(folder_); }

void Recorder::Faults(const std::vector<vrec::FaultRule>& rules) const {
  vrec::SaveFaultRules(rules, vrec::DriveFiles{folder_}.Faults());
}

std::vector<SentCommand> Recorder::Sent(uint8_t opcode) const {
  std::vector<SentCommand> out;
  for (const SentCommand& c : *sent_)
    if (!c.cdb.empty() && c.cdb[0] == opcode) out.push_back(c);
  return out;
}

void Recorder::ClearLog() { sent_->clear(); }

bool Recorder::Write(int64_t lba, const std::vector<uint8_t>& data, uint32_t sectorSize) {
  // A trailing partial sector is dropped by the division. Forty sectors go out as 16, 16 and 8.
  const int64_t count = int64_t(data.size() / sectorSize);
  for (int64_t done = 0; done < count; done += 16) {
    const int64_t n = std::min<int64_t>(16, count - done);
    // A negative address, as in a CD's lead-in area, wraps to two's complement: -150 becomes
    // 0xFFFFFF6A.
    const uint32_t at = uint32_t(int32_t(lba + done));
    std::vector<uint8_t> chunk(data.begin() + done * sectorSize, data.begin() + (done + n) * sectorSize);
    if (!Write10(*drive_, at, uint16_t(n), sectorSize, chunk.data(), 60000)) return false;
  }
  return true;
}

std::vector<uint8_t> Recorder::Read(int64_t lba, int count) {
  std::vector<uint8_t> out(size_t(count) * 2048);
  for (int done = 0; done < count; done += 16) {
    const int n = std::min(16, count - done);
    const uint32_t at = uint32_t(lba + done);
    // READ(10) takes the address big-endian in bytes 2 to 5; the length fits in byte 8 because n
    // is at most 16.
    uint8_t cdb[16] = {0x28, 0, uint8_t(at >> 24), uint8_t(at >> 16), uint8_t(at >> 8), uint8_t(at), 0, 0, uint8_t(n)};
    if (!drive_->FastSendCommand(cdb, 60000, false, out.data() + size_t(done) * 2048, uint32_t(n) * 2048, nullptr))
      return {};
  }
  return out;
}

vrec::FaultRule SenseFault(int opcode, const std::string& sense, int from, int to) {
  vrec::FaultRule r;
  r.opcode = opcode;
  r.from = from;
  r.to = to;
  r.action = vrec::FaultAction::Sense;
  r.sense = vrec::ParseSense(sense);
  return r;
}

QStringList* CaptureLog(TWriteEngine& engine) {
  auto* lines = new QStringList;
  engine.setObjectName("engine");
  // The engine's lifetime bounds the list's: callers must neither delete it nor read it once the
  // engine is gone.
  QObject::connect(&engine, &QObject::destroyed, [lines] { delete lines; });
  engine.OnLog = [lines](QObject*, TLog_Kind, const QString& text, const TFormatArgs& args) {
    *lines << SafeFormat(text, args);
  };
  return lines;
}

std::vector<uint8_t> Sectors(size_t count, uint8_t seed) {
  std::vector<uint8_t> out(count * 2048);
  // 31 * 2048 is a multiple of 256, so without i / 2048 all sectors would be alike. With seed 5,
  // sector 0 starts with 5 and sector 1 with 6; sector 1 thus equals sector 0 of seed 6, and the
  // pattern repeats after 256 sectors.
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 31 + seed + i / 2048);
  return out;
}

::testing::AssertionResult WriteFirstSession(Recorder& rec, TWriteEngine& e, int32_t blocks, uint8_t seed,
                                             bool multisession) {
  e.Profile();
  e.FreeSpace(false);
  e.BlockCount = blocks;
  e.Multisession = multisession;
  if (!e.InitDataWrite()) return ::testing::AssertionFailure() << "InitDataWrite() failed";
  // The data goes straight to the drive with WRITE(10), not through the engine, and nothing here
  // closes the session.
  if (!rec.Write(0, Sectors(size_t(blocks), seed)))
    return ::testing::AssertionFailure() << "the recorder refused sectors 0-" << blocks - 1;
  return ::testing::AssertionSuccess();
}

}  // namespace fenwix::test
