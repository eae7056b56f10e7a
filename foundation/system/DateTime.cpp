#include "foundation/system/DateTime.h"

#include <cmath>

#include "platform/system/SystemInfo.h"

namespace {

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kDaysFrom1601To1899 = 109'205;  // 1601-01-01 to 1899-12-30
const QDate kEpoch(1899, 12, 30);

// The bias is taken at start and kept, as the suite expects.
[[maybe_unused]] const int g_biasAtStart = TimeZoneBias();

int64_t ToMs(TDateTime t) { return static_cast<int64_t>(std::llround(t * kMsPerDay)); }

TDateTime FromMs(int64_t ms) { return static_cast<double>(ms) / kMsPerDay; }

QDateTime FieldsFromMs(int64_t ms) {
  const int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  const int64_t inDay = ms - days * kMsPerDay;
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(inDay)));
}

}  // namespace

int TimeZoneBias() {
  static const int bias = fenwix::platform::LocalTimeBiasMinutes();
  return bias;
}

double TimeZoneBiasDays() { return TimeZoneBias() / 1440.0; }

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, ms);
  if (!date.isValid() || !time.isValid()) return 0;
  return FromMs(kEpoch.daysTo(date) * kMsPerDay + time.msecsSinceStartOfDay());
}

QDateTime DateTimeToQDateTime(TDateTime t) { return FieldsFromMs(ToMs(t)); }

TDateTime QDateTimeToDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return 0;
  return FromMs(kEpoch.daysTo(dt.date()) * kMsPerDay + dt.time().msecsSinceStartOfDay());
}

TDateTime Now() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

TDateTime LocalToUtc(TDateTime t) { return t == 0 ? 0 : t + TimeZoneBiasDays(); }

TDateTime UtcToLocal(TDateTime t) { return t == 0 ? 0 : t - TimeZoneBiasDays(); }

TDateTime NowUtc() { return LocalToUtc(Now()); }

TDateTime FileTimeToDateTimeSafe(TFileTime ft) {
  if (ft == 0) return 0;
  const int64_t ms = static_cast<int64_t>(ft / kTicksPerMs) - kDaysFrom1601To1899 * kMsPerDay;
  QDateTime fields = FieldsFromMs(ms);
  if (!fields.isValid()) return Now();
  if (fields.date().year() > 2100) {
    const QDate date = fields.date();
    QDate moved(QDate::currentDate().year(), date.month(), date.day());
    if (!moved.isValid()) moved = QDate(QDate::currentDate().year(), date.month(), 28);  // 29 February
    fields.setDate(moved);
  }
  return QDateTimeToDateTime(fields);
}

void DateTimeToFileTimeSafe(TFileTime& ft, TDateTime t) {
  if (t == 0) {
    ft = 0;
    return;
  }
  const int64_t ms = ToMs(t) + kDaysFrom1601To1899 * kMsPerDay;
  ft = ms < 0 ? 0 : static_cast<TFileTime>(ms) * kTicksPerMs;
}
