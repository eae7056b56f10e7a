#pragma once
// The process's clock for waits, time-outs and long drive operations. Real time by
// default; tests install a VirtualClock so that minute-long waits finish at once.
// The drive layer, the long-operation poller and the virtual recorder all read it.

#include <cstdint>
#include <mutex>

namespace fenwix::platform {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds on a monotonic scale.
  virtual int64_t NowMs() = 0;
  // Lets ms milliseconds pass (a virtual clock advances instead of sleeping).
  virtual void SleepMs(int64_t ms) = 0;
};

class RealClock final : public IClock {
 public:
  int64_t NowMs() override;
  void SleepMs(int64_t ms) override;
};

// Time moves only when a caller sleeps or a test advances it.
class VirtualClock final : public IClock {
 public:
  explicit VirtualClock(int64_t startMs = 1'000'000) : now_(startMs) {}
  int64_t NowMs() override;
  void SleepMs(int64_t ms) override;  // advances the clock by ms
  void Advance(int64_t ms);

 private:
  std::mutex lock_;
  int64_t now_;
};

// The process-wide clock (a RealClock unless a test installed another).
IClock& Clock();

// Installs a clock for the lifetime of this object, restoring the previous one after.
class ScopedClock {
 public:
  explicit ScopedClock(IClock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  IClock* previous_;
};

}  // namespace fenwix::platform
