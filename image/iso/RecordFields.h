#pragma once
// Calendar fields of a date-time value, worked out from the day count alone: no zone
// is consulted, so every value has fields (also a local time that a change to
// daylight time skipped).

#include <optional>

#include "foundation/system/DateTime.h"

struct TRecordFields {
  int year, month, day, hour, minute, second;
};

// None outside the years 1-9999.
std::optional<TRecordFields> RecordFields(TDateTime t);
