#pragma once
// The editor's schedule controls as values, and their encoding into the work item's
// trigger and back.

#include <QDate>
#include <QTime>
#include <cstdint>

#include "platform/schedule/TaskTrigger.h"

struct TScheduleChoice {
  enum Type { Daily = 0, Weekly = 1, Monthly = 2, Once = 3 };
  int ScheduleType = Daily;                                      // cbScheduleType
  QTime Time;                                                    // dtpTime, seconds dropped
  int DayInterval = 1;                                           // seDay
  int WeekInterval = 1;                                          // seWeekInterval
  std::uint16_t WeekDays = fenwix::platform::schedule::kMonday;  // the day boxes as trigger bits
  bool MonthlyByDate = true;                                     // rbMonthlyDate, else rbMonthlyDow
  int MonthlyDate = 1;                                           // seMonthlyDate, 1 to 31
  int MonthlyWeek = 0;                                           // cbMonthlyDowWeek: 0 "first" ... 4 "last"
  int MonthlyDay = 0;                                            // cbMonthlyDowDay: 0 "Monday" ... 6 "Sunday", -1 none
  QDate OnceDate;                                                // dpOnceDate
  bool operator==(const TScheduleChoice&) const = default;
};

// The trigger of the choice; the begin date is today's, or the once-date for Once.
fenwix::platform::schedule::TaskTrigger EncodeTrigger(const TScheduleChoice& choice, const QDate& today);
// The controls the trigger sets, the others as in current.
TScheduleChoice DecodeTrigger(const fenwix::platform::schedule::TaskTrigger& trigger, TScheduleChoice current);
