#pragma once
// Adds the steady-clock nanoseconds of its lifetime, less its pauses, to a counter.

#include <chrono>
#include <cstdint>

inline int64_t SteadyTicks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TTickMeter {
 public:
  explicit TTickMeter(int64_t& sum) : FSum(sum), FStart(SteadyTicks()) {}
  ~TTickMeter() { Pause(); }
  TTickMeter(const TTickMeter&) = delete;
  TTickMeter& operator=(const TTickMeter&) = delete;

  void Pause() {
    if (FStart) FSum += SteadyTicks() - FStart;
    FStart = 0;
  }
  void Resume() { FStart = SteadyTicks(); }

 private:
  int64_t& FSum;
  int64_t FStart;
};
