// The editor's schedule controls written into the trigger and read back.
#include <gtest/gtest.h>

#include "apps/scheduler/core/ScheduleChoice.h"
#include "apps/scheduler/core/StartChoice.h"

using namespace fenwix::platform::schedule;

// Each row is encoded with a fixed "today", checked field by field, then decoded and compared with
// the choice it came from.
TEST(ScheduleChoice, EncodeAndDecode) {
  const QDate today(2026, 12, 16);
  TScheduleChoice weekly;
  weekly.ScheduleType = TScheduleChoice::Weekly;
  weekly.WeekInterval = 2;
  // Monday is bit 1 (0x02) and Friday bit 5 (0x20), which gives the 0x22 expected below.
  weekly.WeekDays = kMonday | kFriday;
  weekly.Time = QTime(21, 30);
  TScheduleChoice day31;
  day31.ScheduleType = TScheduleChoice::Monthly;
  // Day n of the month is bit n - 1, so 31 becomes 1 << 30, or 0x40000000.
  day31.MonthlyDate = 31;
  day31.Time = QTime(8, 0);
  TScheduleChoice lastSunday;
  lastSunday.ScheduleType = TScheduleChoice::Monthly;
  lastSunday.MonthlyByDate = false;
  // The control counts weeks from zero and the trigger from one: 4 becomes 5, the last week of the
  // month. Day 6 becomes the Sunday bit 0x1, because the control's week ends with Sunday while the
  // trigger's bits begin with it.
  lastSunday.MonthlyWeek = 4;
  lastSunday.MonthlyDay = 6;
  lastSunday.Time = QTime(10, 0);
  TScheduleChoice once;
  once.ScheduleType = TScheduleChoice::Once;
  once.OnceDate = QDate(2027, 2, 3);
  once.Time = QTime(9, 5);
  // The type is left unset, so this row also relies on Daily being the default.
  TScheduleChoice daily;
  daily.DayInterval = 3;
  daily.Time = QTime(23, 59);

  struct Row {
    const char* what;
    TScheduleChoice choice;
    TriggerType type;
    QDate begin;
    // Weeks come before days here: the weekly row has 2, 1 and the daily row 1, 3.
    int weeks, days;
    std::uint16_t dow;
    std::uint32_t dayBits;
    int which;
  };
  const std::vector<Row> rows = {
      {"weekly", weekly, TriggerType::Weekly, today, 2, 1, 0x22, 0, 1},
      {"day 31", day31, TriggerType::MonthlyDate, today, 1, 1, 0, 0x40000000, 1},
      {"last Sunday", lastSunday, TriggerType::MonthlyDow, today, 1, 1, 0x1, 0, 5},
      {"once", once, TriggerType::Once, QDate(2027, 2, 3), 1, 1, 0, 0, 1},
      {"daily", daily, TriggerType::Daily, today, 1, 3, 0, 0, 1},
  };
  // Fields a schedule type doesn't use must still hold their neutral values: intervals and week
  // number 1, day bits 0, all months set.
  for (const Row& r : rows) {
    const TaskTrigger t = EncodeTrigger(r.choice, today);
    EXPECT_EQ(t.type, r.type) << r.what;
    // Just the one-time schedule begins on its own date; the repeating ones begin today.
    EXPECT_EQ(t.beginDate, r.begin) << r.what;
    EXPECT_EQ(t.weeksInterval, r.weeks) << r.what;
    EXPECT_EQ(t.daysInterval, r.days) << r.what;
    EXPECT_EQ(t.daysOfWeek, r.dow) << r.what;
    EXPECT_EQ(t.days, r.dayBits) << r.what;
    EXPECT_EQ(t.whichWeek, r.which) << r.what;
    EXPECT_EQ(t.months, kAllMonths) << r.what;
    EXPECT_EQ(QTime(t.startHour, t.startMinute), r.choice.Time) << r.what;
    // Reopened over the editor's cleared controls, the task shows what was saved.
    EXPECT_EQ(DecodeTrigger(t, TScheduleChoice{}), r.choice) << r.what;
  }
}

TEST(StartChoice, Switches) {
  // Used where the listing switch comes without a file: the result is then tasks.txt in this
  // folder.
  const QString folder = QStringLiteral("/opt/fenwix");
  struct Row {
    QStringList args;
    TStartAction action;
    QString file;
  };
  // Switches match in either case and with "/" or "-". A /runtask with no file or with one
  // argument too many falls back to the list, while an obsolete switch wins even where /runtask
  // expects its file.
  const std::vector<Row> rows = {
      {{}, TStartAction::ShowList, {}},
      {{"/runtask", "/t/a.bst"}, TStartAction::RunTask, "/t/a.bst"},
      {{"-RUNTASK", "/t/a b.bst"}, TStartAction::RunTask, "/t/a b.bst"},
      {{"/runtask"}, TStartAction::ShowList, {}},
      {{"/runtask", "/t/a.bst", "x"}, TStartAction::ShowList, {}},
      {{"-ENUMTASKS"}, TStartAction::EnumTasks, "/opt/fenwix/tasks.txt"},
      {{"/enumtasks", "/tmp/l.txt"}, TStartAction::EnumTasks, "/tmp/l.txt"},
      {{"/runtask", "/SC"}, TStartAction::Obsolete, {}},
      {{"/m"}, TStartAction::Obsolete, {}},
      {{"co"}, TStartAction::EndAfterActivation, {}},
      {{"--schedule-daemon"}, TStartAction::ScheduleLoop, {}},
  };
  for (const Row& r : rows) {
    const TStartChoice c = ChooseStart(r.args, folder);
    EXPECT_EQ(c.Action, r.action) << r.args.join(' ').toStdString();
    EXPECT_EQ(c.File, r.file) << r.args.join(' ').toStdString();
  }
}
