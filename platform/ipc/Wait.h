#pragma once
// Answers of the waits on named mutexes and events, with the Windows meanings.

#include <cstdint>

namespace fenwix::platform {

// Wait without limit.
constexpr uint32_t INFINITE = 0xFFFFFFFF;

enum class WaitResult {
  Signaled,   // the object was signalled (a mutex is now owned by the caller)
  Abandoned,  // a mutex whose owner ended without releasing it; the caller now owns it
  Timeout,    // the time-out passed (a time-out of 0 tries once)
  Failed,     // the object cannot be used (its lock file failed)
};

// True when the wait gave the caller the object (signalled or abandoned).
constexpr bool WaitSucceeded(WaitResult r) { return r == WaitResult::Signaled || r == WaitResult::Abandoned; }

}  // namespace fenwix::platform
