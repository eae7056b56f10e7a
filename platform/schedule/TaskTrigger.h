#pragma once
// One work item's schedule, in the shape of the Task Scheduler 1.0 trigger record,
// and the next-run calculator over it. Times are local wall-clock times; a start time
// that a daylight-saving change skips does not run that day, and one it repeats runs
// once, at its first occurrence, as systemd's calendar timers behave.

#include <QDate>
#include <QDateTime>
#include <cstdint>
#include <optional>

namespace fenwix::platform::schedule {

enum class TriggerType : int { Once = 0, Daily = 1, Weekly = 2, MonthlyDate = 3, MonthlyDow = 4 };

// Days of the week as the trigger's bits: Sunday 0x1 ... Saturday 0x40.
constexpr std::uint16_t kSunday = 0x1, kMonday = 0x2, kTuesday = 0x4, kWednesday = 0x8, kThursday = 0x10,
                        kFriday = 0x20, kSaturday = 0x40;
constexpr std::uint16_t kAllMonths = 0xFFF;
constexpr int kLastWeek = 5;

struct TaskTrigger {
  TriggerType type = TriggerType::Daily;
  QDate beginDate;
  int startHour = 0, startMinute = 0;
  int daysInterval = 1;               // Daily
  int weeksInterval = 1;              // Weekly
  std::uint16_t daysOfWeek = 0;       // Weekly, MonthlyDow
  std::uint32_t days = 0;             // MonthlyDate: bit n is day n + 1
  std::uint16_t months = kAllMonths;  // MonthlyDate, MonthlyDow: bit n is month n + 1
  int whichWeek = 1;                  // MonthlyDow: 1 to 4, or kLastWeek

  bool operator==(const TaskTrigger&) const = default;
};

// The bit of a QDate day of the week (1 Monday ... 7 Sunday).
std::uint16_t DayOfWeekBit(int qtDayOfWeek);

// Whether the trigger has a run on this date (its start time aside).
bool IsRunDay(const TaskTrigger& trigger, const QDate& date);

// The first run strictly after `after`; none for a trigger that never runs again
// (a past Once, no days chosen, a begin date missing).
std::optional<QDateTime> NextRunTime(const TaskTrigger& trigger, const QDateTime& after);

}  // namespace fenwix::platform::schedule
