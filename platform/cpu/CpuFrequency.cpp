// The processor clock, measured against the monotonic clock read as a 10 MHz counter.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/cpu/CpuInformation.h"

namespace {

constexpr int64_t kCounterHz = 10'000'000;

int64_t Counter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
  return int64_t{ts.tv_sec} * kCounterHz + ts.tv_nsec / 100;
}

// Raises the thread's priority for the measurement where it is allowed (it needs
// CAP_SYS_NICE), and restores it.
class TTimeCritical {
 public:
  TTimeCritical() {
    if (pthread_getschedparam(pthread_self(), &policy_, &param_) != 0) return;
    sched_param high{};
    high.sched_priority = sched_get_priority_max(SCHED_FIFO);
    raised_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &high) == 0;
  }
  ~TTimeCritical() {
    if (raised_) pthread_setschedparam(pthread_self(), policy_, &param_);
  }
  TTimeCritical(const TTimeCritical&) = delete;
  TTimeCritical& operator=(const TTimeCritical&) = delete;

 private:
  int policy_ = 0;
  sched_param param_{};
  bool raised_ = false;
};

}  // namespace

void MeasureFrequency(TCpuInformation& info) {
  std::vector<int64_t> runs;
  uint64_t total_us = 0, total_cycles = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    int64_t ticks = 0;
    uint64_t first = 0, second = 0;
    {
      const TTimeCritical priority;
      const int64_t start = Counter();
      int64_t now = start;
      while ((now = Counter()) - start < 50) first = ReadTimeStampCounter();
      int64_t first_at = now;
      while ((now = Counter()) - start < 1000) second = ReadTimeStampCounter();
      ticks = now - first_at;
    }
    // A counter that went backwards (the thread moved to another processor) or was never
    // read gives no rate; taken, it would wrap to an absurd one.
    if (first == 0 || second <= first) continue;
    const uint64_t cycles = second - first;
    const uint64_t us = static_cast<uint64_t>(ticks * 100'000 / (kCounterHz / 10));
    if (us > 0) runs.push_back(std::llround(static_cast<double>(cycles) / static_cast<double>(us)));
    total_us += us;
    total_cycles += cycles;
    const size_t n = runs.size();
    if (n >= 3) {
      const int64_t sum = runs[n - 1] + runs[n - 2] + runs[n - 3];
      bool close = true;
      for (size_t k = n - 3; k < n; ++k) close = close && std::llabs(runs[k] * 3 - sum) <= 3;
      if (close) break;
    }
  }
  info.cycles = total_cycles;
  info.microseconds = total_us;
  if (total_us == 0) {
    info.raw_mhz = info.normalised_mhz = std::numeric_limits<uint64_t>::max();
    return;
  }
  const double ratio = static_cast<double>(total_cycles) / static_cast<double>(total_us);
  const int64_t raw = std::llround(ratio);
  int64_t tenth = std::llround(10 * ratio);
  const int64_t hundredth = std::llround(100 * ratio);
  int64_t normalised = raw;
  if (hundredth - 10 * tenth > 5) ++tenth;
  if (tenth - 10 * raw > 5) ++normalised;
  info.raw_mhz = static_cast<uint64_t>(raw);
  info.normalised_mhz = static_cast<uint64_t>(RoundFrequency(normalised));
}
