#include "image/iso/ZoneOffsets.h"

#include <algorithm>

namespace {

constexpr TDateTime kDaysIn28Years = 28 * 365 + 7;  // the weekday cycle of 1901-2099

QDateTime Utc(int year) { return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC); }

}  // namespace

TZoneOffsets::TZoneOffsets(const QTimeZone& zone) {
  if (!zone.isValid()) {
    FBefore = -TimeZoneBias();
    return;
  }
  const QDateTime first = Utc(1900), last = Utc(2101);
  FBefore = zone.offsetFromUtc(first) / 60;
  // One change at a time: a single transitions() call stops where the zone file's
  // table ends, while the later years follow the zone's rule. Asking from a second
  // after each change: from the table's last change itself Qt answers none.
  for (QTimeZone::OffsetData t = zone.nextTransition(first); t.atUtc.isValid() && t.atUtc < last;
       t = zone.nextTransition(t.atUtc.addSecs(1)))
    FChanges.push_back({QDateTimeToDateTime(t.atUtc), t.offsetFromUtc / 60});
}

int TZoneOffsets::EastMinutesAt(TDateTime utc) const {
  if (utc == 0) return -TimeZoneBias();
  // Past the table (after 2100, which file times never reach: they are moved to the
  // current year) the offsets of 28 years earlier stand in.
  if (!FChanges.empty())
    while (utc >= FChanges.back().from + kDaysIn28Years) utc -= kDaysIn28Years;
  const auto after =
      std::upper_bound(FChanges.begin(), FChanges.end(), utc, [](TDateTime t, const TChange& c) { return t < c.from; });
  return after == FChanges.begin() ? FBefore : std::prev(after)->eastMinutes;
}

const TZoneOffsets& SystemZoneOffsets() {
  static const TZoneOffsets offsets(QTimeZone::systemTimeZone());
  return offsets;
}
