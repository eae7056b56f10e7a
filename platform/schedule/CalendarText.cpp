#include "platform/schedule/CalendarText.h"

#include <QStringList>

namespace fenwix::platform::schedule {

namespace {

QString Time(const TaskTrigger& t) {
  return QStringLiteral("%1:%2:00")
      .arg(t.startHour, 2, 10, QLatin1Char('0'))
      .arg(t.startMinute, 2, 10, QLatin1Char('0'));
}

// "Mon,Fri" from the trigger's bits, Monday first as systemd writes them.
QString Weekdays(std::uint16_t bits) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  QStringList out;
  for (int i : {1, 2, 3, 4, 5, 6, 0})
    if (bits & (1u << i)) out << QLatin1String(names[i]);
  return out.join(QLatin1Char(','));
}

// "*" for all bits, else "01,03" of the set bits (bit n is n + 1).
QString NumberList(std::uint32_t bits, int count) {
  if (bits == (count == 32 ? 0xFFFFFFFFu : (1u << count) - 1)) return QStringLiteral("*");
  QStringList out;
  for (int i = 0; i < count; ++i)
    if (bits & (1u << i)) out << QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
  return out.join(QLatin1Char(','));
}

QString OneDate(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:00")); }

}  // namespace

bool CalendarIsOneDate(const TaskTrigger& t) {
  return t.type == TriggerType::Once || (t.type == TriggerType::Daily && t.daysInterval != 1) ||
         (t.type == TriggerType::Weekly && t.weeksInterval != 1);
}

QString OnCalendarText(const TaskTrigger& t, const QDateTime& now) {
  if (CalendarIsOneDate(t)) {
    const auto next = NextRunTime(t, now);
    return next ? OneDate(next->toLocalTime()) : QString();
  }
  const QString months = NumberList(t.months & kAllMonths, 12);
  switch (t.type) {
    case TriggerType::Daily: return QStringLiteral("*-*-* ") + Time(t);
    case TriggerType::Weekly:
      if ((t.daysOfWeek & 0x7F) == 0) return {};
      return Weekdays(t.daysOfWeek) + QStringLiteral(" *-*-* ") + Time(t);
    case TriggerType::MonthlyDate: {
      const QString days = NumberList(t.days & 0x7FFFFFFF, 31);
      if (days.isEmpty() || months.isEmpty()) return {};
      return QStringLiteral("*-%1-%2 ").arg(months, days) + Time(t);
    }
    case TriggerType::MonthlyDow: {
      if ((t.daysOfWeek & 0x7F) == 0 || months.isEmpty() || t.whichWeek < 1 || t.whichWeek > kLastWeek) return {};
      // The nth week is days 7n-6 to 7n; the last is the month's last seven days.
      const QString days = t.whichWeek == kLastWeek ? QStringLiteral("~07/1")
                                                    : QStringLiteral("-%1..%2")
                                                          .arg(t.whichWeek * 7 - 6, 2, 10, QLatin1Char('0'))
                                                          .arg(t.whichWeek * 7, 2, 10, QLatin1Char('0'));
      return Weekdays(t.daysOfWeek) + QStringLiteral(" *-") + months + days + QLatin1Char(' ') + Time(t);
    }
    case TriggerType::Once: break;
  }
  return {};
}

}  // namespace fenwix::platform::schedule
