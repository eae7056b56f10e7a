/*
 * Decides whether packet times fit a section and places them on the timeline. Accept has to see a
 * new section's first time before TimelineTime is used, because it sets base_DTS, which
 * TimelineTime subtracts. Both feed the same per-stream records, and LatestTime reads them.
 */
#include "mediaio/input/SectionInformation.h"

#include <algorithm>
#include <limits>

namespace {
constexpr int64_t kSecond = 1000000;
}

int64_t AddTime(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  // A sum overflows only when both terms have the same sign, so b tells the end to stop at. The
  // low end is one above the minimum, which is AV_NOPTS_VALUE.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min() + 1;
}

bool TSection_Stream_Information::Update(int64_t t) {
  if (!initialized) {
    First_DTS = Last_DTS = t;
    initialized = true;
    return true;
  }
  // Both limits are exclusive: after 10 s, times of exactly 7 s and 30 s are refused.
  if (t <= AddTime(Last_DTS, -3 * kSecond) || t >= AddTime(Last_DTS, 20 * kSecond)) return false;
  First_DTS = std::min(First_DTS, t);
  // An earlier time within the window leaves Last_DTS where it is, so the window never slides
  // back.
  Last_DTS = std::max(Last_DTS, t);
  return true;
}

bool TSection_Global_Information::Accept(size_t s, int64_t t) {
  TSection_Stream_Information& info = streams.at(s);
  switch (state) {
    case TSection_State::SS_NEW:
      base_DTS = t;
      state = TSection_State::SS_DISCOVERING;
      return info.Update(t);
    case TSection_State::SS_DISCOVERING:
      if (info.initialized) return info.Update(t);
      if (t <= AddTime(base_DTS, -kSecond) || t >= AddTime(base_DTS, 35 * kSecond)) return false;
      // A stream that begins slightly earlier pulls the section's start back, which also shifts
      // the timeline place of times mapped afterwards.
      base_DTS = std::min(base_DTS, t);
      return info.Update(t);
    default: return info.Update(t);
  }
}

int64_t TSection_Global_Information::TimelineTime(size_t s, int64_t t) {
  streams.at(s).Update(t);
  // With base_DTS at 5 s and DTS_Offset at 4 s, a time of 6 s lands at 5 s.
  return AddTime(AddTime(t, -base_DTS), DTS_Offset);
}

int64_t TSection_Global_Information::LatestTime() const {
  int64_t latest = base_DTS;
  for (const auto& info : streams)
    if (info.initialized) latest = std::max(latest, info.Last_DTS);
  return latest;
}

void TSection_Global_Information::Reset() {
  Packets.clear();
  state = TSection_State::SS_NEW;
  base_DTS = DTS_Offset = 0;
  std::fill(streams.begin(), streams.end(), TSection_Stream_Information{});
}
