#include "apps/scheduler/core/ScheduleChoice.h"

#include <bit>

using namespace fenwix::platform::schedule;

namespace {

// cbMonthlyDowDay's order, Monday first, as trigger bits.
constexpr std::uint16_t kComboDays[] = {kMonday, kTuesday, kWednesday, kThursday, kFriday, kSaturday, kSunday};

}  // namespace

TaskTrigger EncodeTrigger(const TScheduleChoice& c, const QDate& today) {
  TaskTrigger t;
  t.beginDate = c.ScheduleType == TScheduleChoice::Once ? c.OnceDate : today;
  t.startHour = c.Time.hour();
  t.startMinute = c.Time.minute();
  switch (c.ScheduleType) {
    case TScheduleChoice::Daily:
      t.type = TriggerType::Daily;
      t.daysInterval = c.DayInterval;
      break;
    case TScheduleChoice::Weekly:
      t.type = TriggerType::Weekly;
      t.weeksInterval = c.WeekInterval;
      t.daysOfWeek = c.WeekDays & 0x7F;
      break;
    case TScheduleChoice::Monthly:
      t.months = kAllMonths;
      if (c.MonthlyByDate) {
        t.type = TriggerType::MonthlyDate;
        t.days = 1u << ((c.MonthlyDate - 1) % 32);
      } else {
        t.type = TriggerType::MonthlyDow;
        t.whichWeek = c.MonthlyWeek + 1;
        t.daysOfWeek = c.MonthlyDay >= 0 && c.MonthlyDay < 7 ? kComboDays[c.MonthlyDay] : 0;
      }
      break;
    default: t.type = TriggerType::Once;
  }
  return t;
}

TScheduleChoice DecodeTrigger(const TaskTrigger& t, TScheduleChoice c) {
  switch (t.type) {
    case TriggerType::Once:
      c.ScheduleType = TScheduleChoice::Once;
      c.OnceDate = t.beginDate;
      break;
    case TriggerType::Daily:
      c.ScheduleType = TScheduleChoice::Daily;
      c.DayInterval = t.daysInterval;
      break;
    case TriggerType::Weekly:
      c.ScheduleType = TScheduleChoice::Weekly;
      c.WeekInterval = t.weeksInterval;
      c.WeekDays = t.daysOfWeek & 0x7F;
      break;
    case TriggerType::MonthlyDate:
      c.ScheduleType = TScheduleChoice::Monthly;
      c.MonthlyByDate = true;
      if (t.days != 0) c.MonthlyDate = std::countr_zero(t.days) + 1;
      break;
    case TriggerType::MonthlyDow:
      c.ScheduleType = TScheduleChoice::Monthly;
      c.MonthlyByDate = false;
      c.MonthlyWeek = std::clamp(t.whichWeek, 1, kLastWeek) - 1;
      for (int i = 0; i < 7; ++i)
        if (t.daysOfWeek == kComboDays[i]) c.MonthlyDay = i;
      break;
  }
  c.Time = QTime(t.startHour, t.startMinute);
  return c;
}
