#pragma once
// Date-time values as the suite keeps them: days since 1899-12-30 00:00 with the time
// of day as the fraction, in local time unless a name says UTC. File times count
// 100-nanosecond ticks since 1601-01-01 and are taken as calendar fields without a
// zone conversion. UTC = local time + TimeZoneBias minutes, the bias read once at start.

#include <QDateTime>
#include <cstdint>

using TDateTime = double;
using TFileTime = uint64_t;

// The bias in minutes (standard plus daylight bias when daylight time was in force at
// start); 0 when the zone cannot be determined. Not refreshed while the program runs.
int TimeZoneBias();
// The bias as a fraction of a day.
double TimeZoneBiasDays();

// The local time now.
TDateTime Now();
// t + bias and t - bias; 0 stays 0.
TDateTime LocalToUtc(TDateTime t);
TDateTime UtcToLocal(TDateTime t);
TDateTime NowUtc();

// 0 for a zero file time; a year after 2100 becomes the current year; Now when the
// file time cannot be converted.
TDateTime FileTimeToDateTimeSafe(TFileTime ft);
// A zero file time for t = 0, else t's calendar fields.
void DateTimeToFileTimeSafe(TFileTime& ft, TDateTime t);

// Calendar fields of a date-time value, with no zone attached (Qt::LocalTime fields
// for a local value, read as UTC fields for a UTC value: the caller knows which).
QDateTime DateTimeToQDateTime(TDateTime t);
TDateTime QDateTimeToDateTime(const QDateTime& dt);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms = 0);
