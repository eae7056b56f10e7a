#include "apps/scheduler/core/TriggerText.h"

#include <QLocale>
#include <QStringList>

#include "foundation/locale/LocaliseText.h"

using namespace fenwix::platform::schedule;

namespace {

QString DayNames(std::uint16_t bits) {
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  QStringList out;
  for (int i : {1, 2, 3, 4, 5, 6, 0})
    if (bits & (1u << i)) out << LocaliseText(QLatin1String(names[i]));
  return out.join(QStringLiteral(", "));
}

QString DayNumbers(std::uint32_t bits) {
  QStringList out;
  for (int i = 0; i < 31; ++i)
    if (bits & (1u << i)) out << QString::number(i + 1);
  return out.join(QStringLiteral(", "));
}

QString Every(int interval, const char* one, const char* many) {
  return interval == 1 ? LocaliseText(QLatin1String(one)) : LocaliseText(QLatin1String(many)).arg(interval);
}

}  // namespace

QString TriggerText(const TaskTrigger& t) {
  const QString at = QLocale().toString(QTime(t.startHour, t.startMinute), QLocale::ShortFormat);
  const QString start = QLocale().toString(t.beginDate, QLocale::ShortFormat);
  static const char* const weeks[] = {"first", "second", "third", "fourth", "last"};
  switch (t.type) {
    case TriggerType::Once: return LocaliseText(QStringLiteral("At %1 on %2")).arg(at, start);
    case TriggerType::Daily:
      return LocaliseText(QStringLiteral("At %1 %2, starting %3"))
          .arg(at, Every(t.daysInterval, "every day", "every %1 days"), start);
    case TriggerType::Weekly:
      return LocaliseText(QStringLiteral("At %1 %2 on %3, starting %4"))
          .arg(at, Every(t.weeksInterval, "every week", "every %1 weeks"), DayNames(t.daysOfWeek), start);
    case TriggerType::MonthlyDate:
      return LocaliseText(QStringLiteral("At %1 on day %2 of every month, starting %3"))
          .arg(at, DayNumbers(t.days), start);
    case TriggerType::MonthlyDow:
      return LocaliseText(QStringLiteral("At %1 on the %2 %3 of every month, starting %4"))
          .arg(at, LocaliseText(QLatin1String(weeks[std::clamp(t.whichWeek, 1, kLastWeek) - 1])),
               DayNames(t.daysOfWeek), start);
  }
  return {};
}

QString RunTimeText(const std::optional<QDateTime>& when) {
  if (!when || !when->isValid()) return LocaliseText(QStringLiteral("Never"));
  return QLocale().toString(when->toLocalTime(), QLocale::ShortFormat);
}

QString LastRunText(const WorkItem& item) {
  QString last =
      item.lastRun.isValid() ? RunTimeText(item.lastRun) : LocaliseText(QStringLiteral("The task has not run yet"));
  if (!item.lastFailure.isValid()) return last;
  // A failed attempt is no backup: the last one stays, and the failure is said beside it.
  return last + QStringLiteral(" - ") +
         LocaliseText(QStringLiteral("the last attempt, %1, failed: %2"))
             .arg(RunTimeText(item.lastFailure), item.lastFailureText);
}

QString NextRunText(const WorkItem& item, const QDateTime& now) {
  if (item.Disabled()) return LocaliseText(QStringLiteral("Task is disabled"));
  return RunTimeText(NextRunOf(item, now));
}
