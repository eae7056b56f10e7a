/*
 * Checks conversions between day counts, calendar times, local time, UTC and file times. Expected
 * file times come from Ticks, which uses Qt's calendar and so stays independent of the functions
 * tested. Zero is checked separately in both directions, as it must pass through unshifted.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "foundation/system/DateTime.h"
#include "platform/system/SystemInfo.h"

namespace {
// 100-ns ticks since 1601 of a UTC calendar time.
TFileTime Ticks(int year, int month, int day, int hour, int minute, int second) {
  const QDateTime t(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
  const QDateTime origin(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
  // One millisecond is 10,000 ticks of 100 ns, so one second gives 10,000,000.
  return static_cast<TFileTime>(origin.msecsTo(t)) * 10'000;
}
}  // namespace

TEST(DateTime, DayCountsFromTheEpoch) {
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
  // January 1, 1900 lies two days after the zero day of December 30, 1899, and noon adds a half.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
  const QDateTime back = DateTimeToQDateTime(EncodeDateTime(2011, 7, 5, 14, 3, 9));
  EXPECT_EQ(back.toString("yyyy-MM-dd hh:mm:ss"), QStringLiteral("2011-07-05 14:03:09"));
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(back), EncodeDateTime(2011, 7, 5, 14, 3, 9));
}

TEST(DateTime, BiasConversions) {
  EXPECT_EQ(TimeZoneBias(), fenwix::platform::LocalTimeBiasMinutes());
  EXPECT_DOUBLE_EQ(TimeZoneBiasDays(), TimeZoneBias() / 1440.0);
  const TDateTime t = EncodeDateTime(2020, 1, 1, 12, 0, 0);
  // The bias is what must be added to local time to reach UTC, in minutes; 1440 of them make a
  // day.
  EXPECT_DOUBLE_EQ(LocalToUtc(t), t + TimeZoneBias() / 1440.0);
  EXPECT_NEAR(UtcToLocal(LocalToUtc(t)), t, 1e-9);
  EXPECT_EQ(LocalToUtc(0), 0);
  EXPECT_EQ(UtcToLocal(0), 0);
  // NowUtc agrees with the system's UTC clock.
  const QDateTime u = QDateTime::currentDateTimeUtc();
  const TDateTime fields = EncodeDateTime(u.date().year(), u.date().month(), u.date().day(), u.time().hour(),
                                          u.time().minute(), u.time().second());
  // Allows five seconds, since the clock is read twice and the fields drop the milliseconds.
  EXPECT_NEAR(NowUtc(), fields, 5.0 / 86400);
}

TEST(DateTime, BiasFollowsTmGmtoff) {
  // In a zone fixed for the test (UTC+5:30, no daylight time) the bias is -330.
  const QByteArray saved = qgetenv("TZ");
  // In a POSIX zone text the offset is added to local time to get UTC, so a zone east of Greenwich
  // has a minus sign: -(5 * 60 + 30) = -330.
  qputenv("TZ", "IST-5:30");
  ::tzset();
  EXPECT_EQ(fenwix::platform::LocalTimeBiasMinutes(), -330);
  qputenv("TZ", "UTC0");
  ::tzset();
  EXPECT_EQ(fenwix::platform::LocalTimeBiasMinutes(), 0);
  // An unset variable differs from an empty one, so it is removed again rather than set to
  // nothing. The zone holds for the whole process, and later tests need the old one back.
  if (saved.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", saved);
  ::tzset();
}

TEST(DateTime, FileTimes) {
  EXPECT_EQ(FileTimeToDateTimeSafe(0), 0);
  EXPECT_DOUBLE_EQ(FileTimeToDateTimeSafe(Ticks(2011, 7, 5, 14, 3, 9)), EncodeDateTime(2011, 7, 5, 14, 3, 9));
  EXPECT_DOUBLE_EQ(FileTimeToDateTimeSafe(Ticks(2100, 12, 31, 1, 2, 3)), EncodeDateTime(2100, 12, 31, 1, 2, 3));
  // After 2100 the year becomes the current one; the rest of the fields stay.
  const QDateTime far = DateTimeToQDateTime(FileTimeToDateTimeSafe(Ticks(30000, 3, 4, 5, 6, 7)));
  EXPECT_EQ(far.date().year(), QDate::currentDate().year());
  EXPECT_EQ(far.toString("MM-dd hh:mm:ss"), QStringLiteral("03-04 05:06:07"));
  // Beyond what a file time can name the answer is now.
  const TDateTime huge = FileTimeToDateTimeSafe(~TFileTime{0});
  EXPECT_EQ(DateTimeToQDateTime(huge).date().year(), QDate::currentDate().year());

  // Starts from a value other than 0 to show that a zero date is written as 0, not skipped.
  TFileTime ft = 123;
  DateTimeToFileTimeSafe(ft, 0);
  EXPECT_EQ(ft, 0u);
  DateTimeToFileTimeSafe(ft, EncodeDateTime(2011, 7, 5, 14, 3, 9));
  EXPECT_EQ(ft, Ticks(2011, 7, 5, 14, 3, 9));
}
