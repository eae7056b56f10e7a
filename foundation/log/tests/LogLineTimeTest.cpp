// The time at the head of a file line, against Qt's own formatting of the same pattern.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "foundation/log/LogRecord.h"

namespace {

TEST(LogLineTime, MatchesQtFormattingAtTheEdges) {
  const QDateTime cases[] = {
      QDateTime(QDate(2011, 7, 5), QTime(14, 3, 9)),
      QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)),
      QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)),
      QDateTime(QDate(987, 3, 4), QTime(5, 6, 7)),  // a year under 1000 is padded
      QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0), Qt::OffsetFromUTC, -9 * 3600),
      QDateTime(QDate(-44, 3, 15), QTime(12, 0, 0)),  // left to Qt
      QDateTime(),                                    // invalid: no time at all
  };
  TLogRecord record;
  record.Kind = LK_INFO;
  record.Unlocalised = QStringLiteral("text");
  for (const QDateTime& when : cases) {
    record.When = when;
    const QString expected =
        when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'\t' + LogKindText(LK_INFO) + QStringLiteral("\ttext");
    EXPECT_EQ(record.GetLine(false), expected) << when.toString(Qt::ISODate).toStdString();
  }
}

}  // namespace
