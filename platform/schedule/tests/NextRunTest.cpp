// The next-run calculator against a table of triggers and dates worked out by hand.
#include <gtest/gtest.h>

#include "platform/schedule/tests/LocalZone.h"
#include "platform/schedule/WorkItem.h"

using namespace fenwix::platform::schedule;

namespace {

QDateTime Local(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

TaskTrigger Trigger(TriggerType type, const char* begin, int hour, int minute) {
  TaskTrigger t;
  t.type = type;
  t.beginDate = QDate::fromString(QString::fromLatin1(begin), Qt::ISODate);
  t.startHour = hour;
  t.startMinute = minute;
  return t;
}

struct Row {
  const char* what;
  TaskTrigger trigger;
  const char* after;
  std::vector<const char*> runs;  // the next runs in order, local time; none: never
};

std::vector<Row> Rows() {
  TaskTrigger day31 = Trigger(TriggerType::MonthlyDate, "2026-01-01", 8, 0);
  day31.days = 1u << 30;
  TaskTrigger leapDay = Trigger(TriggerType::MonthlyDate, "2026-01-01", 12, 0);
  leapDay.days = 1u << 28;
  leapDay.months = 0x2;
  TaskTrigger lastSunday = Trigger(TriggerType::MonthlyDow, "2026-01-01", 10, 0);
  lastSunday.whichWeek = kLastWeek;
  lastSunday.daysOfWeek = kSunday;
  TaskTrigger secondFriday = Trigger(TriggerType::MonthlyDow, "2026-01-01", 18, 5);
  secondFriday.whichWeek = 2;
  secondFriday.daysOfWeek = kFriday;
  TaskTrigger fortnightly = Trigger(TriggerType::Weekly, "2026-12-16", 21, 30);  // a Wednesday
  fortnightly.weeksInterval = 2;
  fortnightly.daysOfWeek = kMonday | kFriday;
  TaskTrigger everyThird = Trigger(TriggerType::Daily, "2026-12-30", 6, 0);
  everyThird.daysInterval = 3;
  TaskTrigger noDays = Trigger(TriggerType::Weekly, "2026-01-01", 6, 0);
  return {
      {"day 31 skips the 30-day months and February",
       day31,
       "2026-03-31T08:00:00",
       {"2026-05-31T08:00:00", "2026-07-31T08:00:00", "2026-08-31T08:00:00"}},
      {"29 February only in leap years",
       leapDay,
       "2026-01-01T00:00:00",
       {"2028-02-29T12:00:00", "2032-02-29T12:00:00"}},
      {"the last Sunday across a year end",
       lastSunday,
       "2026-12-01T00:00:00",
       {"2026-12-27T10:00:00", "2027-01-31T10:00:00", "2027-02-28T10:00:00"}},
      {"the second Friday", secondFriday, "2027-01-08T18:05:00", {"2027-02-12T18:05:00", "2027-03-12T18:05:00"}},
      {"every 2 weeks on Monday and Friday from the begin date's week",
       fortnightly,
       "2026-12-16T00:00:00",
       {"2026-12-18T21:30:00", "2026-12-28T21:30:00", "2027-01-01T21:30:00", "2027-01-11T21:30:00"}},
      {"every 3 days across a year end",
       everyThird,
       "2026-12-30T06:00:00",
       {"2027-01-02T06:00:00", "2027-01-05T06:00:00"}},
      {"once, still ahead",
       Trigger(TriggerType::Once, "2027-03-01", 9, 15),
       "2026-12-16T12:00:00",
       {"2027-03-01T09:15:00"}},
      {"once, at the current minute: never again",
       Trigger(TriggerType::Once, "2026-12-16", 12, 0),
       "2026-12-16T12:00:00",
       {}},
      {"weekly without a day never runs", noDays, "2026-12-16T12:00:00", {}},
      {"daily runs later the same day",
       Trigger(TriggerType::Daily, "2026-01-01", 23, 59),
       "2026-12-16T23:58:59",
       {"2026-12-16T23:59:00", "2026-12-17T23:59:00"}},
      {"nothing before the begin date",
       Trigger(TriggerType::Daily, "2027-01-10", 7, 0),
       "2026-12-16T12:00:00",
       {"2027-01-10T07:00:00"}},
  };
}

void ExpectRuns(const Row& row) {
  QDateTime after = Local(row.after);
  for (const char* expected : row.runs) {
    const auto next = NextRunTime(row.trigger, after);
    ASSERT_TRUE(next) << row.what << ": no run, expected " << expected;
    EXPECT_EQ(next->toString(Qt::ISODate).toStdString(), expected) << row.what;
    after = *next;
  }
  if (row.runs.empty()) {
    EXPECT_FALSE(NextRunTime(row.trigger, after)) << row.what;
  }
}

}  // namespace

TEST(NextRunTime, TableOfTriggers) {
  LocalZone zone("UTC");
  for (const Row& row : Rows()) ExpectRuns(row);
}

TEST(NextRunTime, DaylightSavingChanges) {
  LocalZone zone("Europe/Berlin");
  const TaskTrigger daily = Trigger(TriggerType::Daily, "2026-01-01", 2, 30);
  // 29 March 2026: 02:00 becomes 03:00, there is no 02:30 that day.
  auto next = NextRunTime(daily, Local("2026-03-28T12:00:00"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toString(Qt::ISODate), "2026-03-30T02:30:00");
  // 25 October 2026: 02:30 happens twice; the run is at the first, once.
  next = NextRunTime(daily, Local("2026-10-25T00:00:00"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toUTC().toString(Qt::ISODate), "2026-10-25T00:30:00Z");
  next = NextRunTime(daily, *next);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toUTC().toString(Qt::ISODate), "2026-10-26T01:30:00Z");
  // A run at the same local time keeps it across the change.
  next = NextRunTime(Trigger(TriggerType::Daily, "2026-01-01", 9, 0), Local("2026-03-28T09:00:00"));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toUTC().toString(Qt::ISODate), "2026-03-29T07:00:00Z");
}

TEST(NextRunTime, DisabledItemHasNoNextRun) {
  WorkItem item;
  item.trigger = Trigger(TriggerType::Daily, "2026-01-01", 8, 0);
  EXPECT_TRUE(NextRunOf(item, Local("2026-12-16T00:00:00")));
  item.flags |= TASK_FLAG_DISABLED;
  EXPECT_FALSE(NextRunOf(item, Local("2026-12-16T00:00:00")));
}
