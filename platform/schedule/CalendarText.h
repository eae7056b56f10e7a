#pragma once
// The systemd calendar expression (OnCalendar=) that fires a trigger. Intervals above
// one have no calendar form: they get the next run's own date, which the backend
// writes again after every run.

#include <QDateTime>
#include <QString>

#include "platform/schedule/TaskTrigger.h"

namespace fenwix::platform::schedule {

// Empty when the trigger has no run after `now`.
QString OnCalendarText(const TaskTrigger& trigger, const QDateTime& now);

// Whether the calendar depends on `now` (an interval above one or a single date).
bool CalendarIsOneDate(const TaskTrigger& trigger);

}  // namespace fenwix::platform::schedule
