// The zone table against Qt's own zone data, and calendar fields against QDate, over
// the instants where offsets change and the days where calendars trip.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "image/iso/IsoRecords.h"
#include "image/iso/RecordFields.h"
#include "image/iso/ZoneOffsets.h"

namespace {

TDateTime Utc(int y, int mo, int d, int h, int mi, int s = 0) { return EncodeDateTime(y, mo, d, h, mi, s); }

struct TZoneCase {
  const char* zone;
  TDateTime utc;
  int east;
};

TEST(ZoneOffsets, OffsetInForceAtEachInstant) {
  const TZoneCase cases[] = {
      {"Europe/Berlin", Utc(2025, 3, 30, 0, 59, 59), 60},  // last second of winter time
      {"Europe/Berlin", Utc(2025, 3, 30, 1, 0), 120},      // 02:00 local is skipped
      {"Europe/Berlin", Utc(2025, 3, 30, 1, 30), 120},     // inside the gap's hour
      {"Europe/Berlin", Utc(2025, 10, 26, 0, 59, 59), 120},
      {"Europe/Berlin", Utc(2025, 10, 26, 1, 0), 60},     // 02:00-03:00 local twice
      {"Europe/Berlin", Utc(1975, 7, 1, 12, 0), 60},      // no daylight time then
      {"Europe/Berlin", Utc(2090, 7, 1, 12, 0), 120},     // past the zone file's table
      {"Australia/Sydney", Utc(2025, 1, 15, 0, 0), 660},  // southern summer
      {"Australia/Sydney", Utc(2025, 7, 15, 0, 0), 600},
      {"America/St_Johns", Utc(2025, 7, 1, 12, 0), -150},  // half-hour zone
      {"Asia/Kolkata", Utc(2025, 7, 1, 12, 0), 330},
      {"UTC", Utc(2025, 7, 1, 12, 0), 0},
  };
  for (const auto& c : cases) {
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid()) << c.zone;
    SCOPED_TRACE(std::string(c.zone) + " " + DateTimeToQDateTime(c.utc).toString(Qt::ISODate).toStdString());
    EXPECT_EQ(c.east, TZoneOffsets(zone).EastMinutesAt(c.utc));
  }
}

TEST(ZoneOffsets, AgreesWithQtOverTheYears) {
  for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Europe/London"}) {
    const QTimeZone zone(name);
    const TZoneOffsets table(zone);
    for (TDateTime t = Utc(1950, 1, 1, 12, 0); t < Utc(2101, 1, 1, 0, 0); t += 37.3) {
      const QDateTime at = QDateTime(DateTimeToQDateTime(t).date(), DateTimeToQDateTime(t).time(), Qt::UTC);
      ASSERT_EQ(zone.offsetFromUtc(at) / 60, table.EastMinutesAt(t))
          << name << " " << at.toString(Qt::ISODate).toStdString();
    }
  }
}

TEST(ZoneOffsets, UnknownTimeTakesTheStartOffset) {
  EXPECT_EQ(-TimeZoneBias(), TZoneOffsets(QTimeZone("Europe/Berlin")).EastMinutesAt(0));
}

TEST(RecordFields, MatchesQDateAcrossTheYears) {
  const QDate epoch(1899, 12, 30);
  for (qint64 day = epoch.daysTo(QDate(1, 1, 1)); day <= epoch.daysTo(QDate(9999, 12, 31)); day += 97) {
    const QDate expected = epoch.addDays(day);
    const auto f = RecordFields(static_cast<double>(day) + 0.75);  // 18:00
    ASSERT_TRUE(f) << day;
    ASSERT_EQ(expected, QDate(f->year, f->month, f->day)) << day;
    ASSERT_EQ(18, f->hour);
  }
  for (const QDate d :
       {QDate(1900, 2, 28), QDate(1900, 3, 1), QDate(2000, 2, 29), QDate(2024, 12, 31), QDate(1899, 12, 29)}) {
    const auto f = RecordFields(static_cast<double>(epoch.daysTo(d)) + 0.5);
    ASSERT_TRUE(f);
    EXPECT_EQ(d, QDate(f->year, f->month, f->day));
  }
  const auto last = RecordFields(Utc(2025, 3, 30, 23, 59, 59));
  ASSERT_TRUE(last);
  EXPECT_EQ(23, last->hour);
  EXPECT_EQ(59, last->minute);
  EXPECT_EQ(59, last->second);
  EXPECT_FALSE(RecordFields(static_cast<double>(epoch.daysTo(QDate(10000, 1, 1)))));
  EXPECT_FALSE(RecordFields(static_cast<double>(epoch.daysTo(QDate(1, 1, 1))) - 1));
}

// A local time that daylight time skipped (02:30 in Berlin on 2025-03-30) is only a
// calendar value here: the record keeps it, whatever zone the process runs in.
TEST(RecordFields, IsoRecordDateOfASkippedLocalTime) {
  std::array<std::uint8_t, 7> date{};
  PutIsoRecordDate(date, Utc(2025, 3, 30, 1, 30), 60);
  EXPECT_EQ((std::array<std::uint8_t, 7>{125, 3, 30, 2, 30, 0, 4}), date);
  PutIsoRecordDate(date, Utc(2025, 3, 30, 1, 30), 120);
  EXPECT_EQ((std::array<std::uint8_t, 7>{125, 3, 30, 3, 30, 0, 8}), date);
}

}  // namespace
