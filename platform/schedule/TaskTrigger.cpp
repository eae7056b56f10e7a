#include "platform/schedule/TaskTrigger.h"

#include <QTime>

namespace fenwix::platform::schedule {

namespace {

// The longest gap between two runs: an interval of 9999 weeks, plus a year for month bits.
constexpr qint64 kSearchDays = 9999LL * 7 + 400;

qint64 FloorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Monday of the date's week: week intervals count whole weeks from the begin date's.
QDate WeekStart(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }

bool MonthChosen(const TaskTrigger& t, const QDate& date) { return (t.months >> (date.month() - 1)) & 1; }

bool IsWeekOfMonth(const TaskTrigger& t, const QDate& date) {
  if (t.whichWeek == kLastWeek) return date.day() + 7 > date.daysInMonth();
  if (t.whichWeek < 1 || t.whichWeek > 4) return false;
  return (date.day() - 1) / 7 + 1 == t.whichWeek;
}

// The local moment of date at the start time: none when a clock change skips it; the
// first of the two when it happens twice.
std::optional<QDateTime> LocalStart(const QDate& date, const QTime& time) {
  QDateTime at(date, time, Qt::LocalTime);
  if (!at.isValid() || at.date() != date || at.time() != time) return std::nullopt;
  const QDateTime hourEarlier = at.addSecs(-3600);
  if (hourEarlier.date() == date && hourEarlier.time() == time) return hourEarlier;
  return at;
}

}  // namespace

std::uint16_t DayOfWeekBit(int qtDayOfWeek) { return static_cast<std::uint16_t>(1u << (qtDayOfWeek % 7)); }

bool IsRunDay(const TaskTrigger& t, const QDate& date) {
  if (!t.beginDate.isValid() || date < t.beginDate) return false;
  switch (t.type) {
    case TriggerType::Once: return date == t.beginDate;
    case TriggerType::Daily: return t.daysInterval >= 1 && t.beginDate.daysTo(date) % t.daysInterval == 0;
    case TriggerType::Weekly: {
      if (t.weeksInterval < 1 || !(t.daysOfWeek & DayOfWeekBit(date.dayOfWeek()))) return false;
      const qint64 weeks = FloorDiv(WeekStart(t.beginDate).daysTo(WeekStart(date)), 7);
      return weeks % t.weeksInterval == 0;
    }
    case TriggerType::MonthlyDate: return MonthChosen(t, date) && ((t.days >> (date.day() - 1)) & 1);
    case TriggerType::MonthlyDow:
      return MonthChosen(t, date) && (t.daysOfWeek & DayOfWeekBit(date.dayOfWeek())) && IsWeekOfMonth(t, date);
  }
  return false;
}

std::optional<QDateTime> NextRunTime(const TaskTrigger& t, const QDateTime& after) {
  const QTime start(t.startHour, t.startMinute);
  if (!t.beginDate.isValid() || !start.isValid() || !after.isValid()) return std::nullopt;
  const QDateTime local = after.toLocalTime();
  QDate date = std::max(t.beginDate, local.date().addDays(-1));
  for (qint64 i = 0; i < kSearchDays; ++i, date = date.addDays(1)) {
    if (t.type == TriggerType::Once && date > t.beginDate) return std::nullopt;
    if (!IsRunDay(t, date)) continue;
    auto at = LocalStart(date, start);
    if (at && *at > after) return at;
  }
  return std::nullopt;
}

}  // namespace fenwix::platform::schedule
