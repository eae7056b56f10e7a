#include "platform/clock/Clock.h"

#include <atomic>
#include <thread>

namespace fenwix::platform {
namespace {
RealClock g_realClock;
std::atomic<IClock*> g_clock{&g_realClock};
}  // namespace

int64_t RealClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::SleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t VirtualClock::NowMs() {
  std::lock_guard guard(lock_);
  return now_;
}

void VirtualClock::SleepMs(int64_t ms) { Advance(ms); }

void VirtualClock::Advance(int64_t ms) {
  if (ms <= 0) return;
  std::lock_guard guard(lock_);
  now_ += ms;
}

IClock& Clock() { return *g_clock.load(); }

ScopedClock::ScopedClock(IClock& clock) : previous_(g_clock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { g_clock.store(previous_); }

}  // namespace fenwix::platform
