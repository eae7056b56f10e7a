#pragma once
// Times of a find-data record (UTC) as the tree keeps them.

#include <QDateTime>

#include "foundation/system/DateTime.h"
#include "foundation/system/LongPath.h"
#include "image/iso/ZoneOffsets.h"
#include "image/udf/UdfTypes.h"

// 0 for an unknown time; a year after 2100 becomes the current year. Computed from
// the UTC instant directly: going through calendar fields costs a zone lookup a file.
inline TDateTime FindDataTime(const QDateTime& t) {
  if (!t.isValid()) return 0;
  QDateTime u = t.toUTC();
  if (u.date().year() > 2100) u.setDate(QDate(QDate::currentDate().year(), u.date().month(), u.date().day()));
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
  return static_cast<double>(u.toMSecsSinceEpoch()) / 86400000.0 + kUnixEpochDays;
}

// The times of a file or folder entry made from Fd: the attributes were last changed
// when it was created, and its zone offset is the local one at its modification.
TOn_Media_File_Time FindDataMediaTimes(const TFindData& Fd);
