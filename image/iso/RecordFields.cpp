#include "image/iso/RecordFields.h"

#include <cmath>
#include <cstdint>

std::optional<TRecordFields> RecordFields(TDateTime t) {
  constexpr std::int64_t kMsPerDay = 86'400'000;
  constexpr std::int64_t kEpochShift = 693'899;  // 0000-03-01 to 1899-12-30, in days
  if (!std::isfinite(t) || std::fabs(t) > 4.0e6) return std::nullopt;
  const std::int64_t ms = std::llround(t * kMsPerDay);
  std::int64_t days = ms / kMsPerDay;
  std::int64_t inDay = ms % kMsPerDay;
  if (inDay < 0) {
    inDay += kMsPerDay;
    --days;
  }
  // Civil date from a day count in the proleptic Gregorian calendar, years starting
  // on 1 March so that leap days fall last.
  const std::int64_t z = days + kEpochShift;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  if (year < 1 || year > 9999) return std::nullopt;
  const int seconds = static_cast<int>(inDay / 1000);
  return TRecordFields{year, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60};
}
