#pragma once
// The local zone's offsets from UTC over the years a record date can hold, read once,
// so that each entry records the offset in force at its own instant without a zone
// lookup per file.

#include <QTimeZone>
#include <vector>

#include "foundation/system/DateTime.h"

class TZoneOffsets {
 public:
  explicit TZoneOffsets(const QTimeZone& zone);

  // Minutes to add to UTC for the local time at utc; the offset at program start for
  // 0 (an unknown time).
  int EastMinutesAt(TDateTime utc) const;

 private:
  struct TChange {
    TDateTime from;  // UTC
    int eastMinutes;
  };
  int FBefore = 0;  // in force before the first change
  std::vector<TChange> FChanges;
};

// The system zone's table, read on first use.
const TZoneOffsets& SystemZoneOffsets();
