#pragma once
// The end of a wait given as a Windows time-out in milliseconds (INFINITE: none).

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/ipc/Wait.h"

namespace fenwix::platform {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Deadline(uint32_t timeoutMs)
      : infinite_(timeoutMs == INFINITE), at_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}

  bool infinite() const { return infinite_; }
  Clock::time_point at() const { return at_; }
  bool expired() const { return !infinite_ && Clock::now() >= at_; }
  // What is left, never below zero; `cap` when the wait has no limit.
  Clock::duration remaining(Clock::duration cap) const {
    if (infinite_) return cap;
    return std::clamp<Clock::duration>(at_ - Clock::now(), Clock::duration::zero(), cap);
  }

 private:
  bool infinite_;
  Clock::time_point at_;
};

}  // namespace fenwix::platform
