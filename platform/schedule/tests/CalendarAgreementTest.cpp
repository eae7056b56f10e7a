// The calendars written into the timers fire when the calculator says: systemd's own
// reading of each one (systemd-analyze calendar) gives the same runs.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/schedule/CalendarText.h"
#include "platform/schedule/tests/LocalZone.h"
#include "tests/support/RunTool.h"

using namespace fenwix::platform::schedule;

namespace {

constexpr int kRuns = 6;
constexpr const char* kZone = "Europe/Berlin";

TaskTrigger Trigger(TriggerType type, int hour, int minute) {
  TaskTrigger t;
  t.type = type;
  t.beginDate = QDate(2026, 1, 1);
  t.startHour = hour;
  t.startMinute = minute;
  return t;
}

// The next runs after base as systemd reads the calendar, in UTC.
QStringList SystemdRuns(const QString& calendar, const QDateTime& base) {
  const auto r = fenwix::test::RunTool(QStringLiteral("systemd-analyze"),
                                       {QStringLiteral("calendar"), QStringLiteral("--iterations=%1").arg(kRuns),
                                        QStringLiteral("--base-time=@%1").arg(base.toSecsSinceEpoch()), calendar},
                                       fenwix::test::ToolOptions().Env("TZ", kZone).Env("LC_ALL", "C"));
  EXPECT_EQ(r.code, 0) << calendar.toStdString() << ": " << r.err;
  QStringList runs;
  static const QRegularExpression utc(
      QStringLiteral("\\(in UTC\\): \\w+ (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) UTC"));
  for (auto m = utc.globalMatch(QString::fromStdString(r.out)); m.hasNext();) runs << m.next().captured(1);
  return runs;
}

QStringList CalculatorRuns(const TaskTrigger& t, QDateTime after) {
  QStringList runs;
  for (int i = 0; i < kRuns; ++i) {
    const auto next = NextRunTime(t, after);
    if (!next) break;
    runs << next->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    after = *next;
  }
  return runs;
}

}  // namespace

TEST(CalendarText, Forms) {
  LocalZone zone(kZone);
  const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
  TaskTrigger weekly = Trigger(TriggerType::Weekly, 21, 30);
  weekly.daysOfWeek = kMonday | kFriday | kSunday;
  EXPECT_EQ(OnCalendarText(weekly, now), "Mon,Fri,Sun *-*-* 21:30:00");
  TaskTrigger lastSunday = Trigger(TriggerType::MonthlyDow, 10, 0);
  lastSunday.whichWeek = kLastWeek;
  lastSunday.daysOfWeek = kSunday;
  EXPECT_EQ(OnCalendarText(lastSunday, now), "Sun *-*~07/1 10:00:00");
  TaskTrigger once = Trigger(TriggerType::Once, 9, 5);
  once.beginDate = QDate(2027, 2, 3);
  EXPECT_EQ(OnCalendarText(once, now), "2027-02-03 09:05:00");
  once.beginDate = QDate(2026, 12, 1);
  EXPECT_EQ(OnCalendarText(once, now), "") << "a past date arms no timer";
}

TEST(CalendarText, SystemdFiresWhenTheCalculatorSays) {
  if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
    GTEST_SKIP() << "systemd-analyze is not installed";
  LocalZone zone(kZone);
  TaskTrigger weekly = Trigger(TriggerType::Weekly, 21, 30);
  weekly.daysOfWeek = kMonday | kFriday;
  TaskTrigger day31 = Trigger(TriggerType::MonthlyDate, 8, 0);
  day31.days = 1u << 30;
  TaskTrigger someDays = Trigger(TriggerType::MonthlyDate, 23, 45);
  someDays.days = 0x1 | (1u << 14) | (1u << 28);                     // 1, 15, 29
  someDays.months = 0x3 | (1u << 11);                                // January, February, December
  TaskTrigger lastSunday = Trigger(TriggerType::MonthlyDow, 2, 30);  // across both clock changes
  lastSunday.whichWeek = kLastWeek;
  lastSunday.daysOfWeek = kSunday;
  TaskTrigger thirdTuesday = Trigger(TriggerType::MonthlyDow, 6, 0);
  thirdTuesday.whichWeek = 3;
  thirdTuesday.daysOfWeek = kTuesday | kSaturday;
  TaskTrigger everyOther = Trigger(TriggerType::Daily, 7, 0);
  everyOther.daysInterval = 2;
  const std::vector<std::pair<const char*, TaskTrigger>> triggers = {
      {"daily at 02:30", Trigger(TriggerType::Daily, 2, 30)},
      {"weekly", weekly},
      {"day 31", day31},
      {"some days of some months", someDays},
      {"last Sunday", lastSunday},
      {"third Tuesday and Saturday", thirdTuesday},
      {"every other day (one date)", everyOther}};
  for (const QDateTime& base :
       {QDateTime(QDate(2026, 1, 20), QTime(12, 0)), QDateTime(QDate(2026, 10, 20), QTime(1, 0))}) {
    for (const auto& [what, trigger] : triggers) {
      const QString calendar = OnCalendarText(trigger, base);
      ASSERT_FALSE(calendar.isEmpty()) << what;
      QStringList expected = CalculatorRuns(trigger, base);
      const QStringList systemd = SystemdRuns(calendar, base);
      // A one-date calendar fires once; the backend writes the next date after the run.
      if (CalendarIsOneDate(trigger)) expected = expected.mid(0, 1);
      EXPECT_EQ(systemd, expected) << what << " from " << base.toString(Qt::ISODate).toStdString() << ": "
                                   << calendar.toStdString();
    }
  }
}
