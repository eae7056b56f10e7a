#pragma once
// The read-back of a written disc on a thread of its own, and what it found.

#include <cstdint>

#include "apps/engine/core/BackgroundWork.h"

// What the work found; the sense of the read that failed, if one did.
struct TReadBackResult {
  bool Equal = true;
  bool ReadFailed = false;
  uint8_t SenseKey = 0, Asc = 0, AscQ = 0;
};

using TReadBackCheck = TBackgroundWork<TReadBackResult>;
