/*
 * Turns one log record into text, either in the fixed form of the log files or by a caller's
 * pattern. The fixed form joins a time with the padded kind text, whose constant widths keep the
 * message at the same column. The pattern form makes a single pass from left to right and works
 * out a value only where its placeholder occurs.
 */
#include "foundation/log/LogRecord.h"

#include <QLocale>

void TLogRecord::SetKind_AsText(const QString& text) {
  if (const auto kind = LogKindFromText(text)) Kind = *kind;
}

namespace {

// "yyyy-MM-dd hh:mm:ss" as QDateTime::toString gives it. Written by hand because a
// file save formats every line of the log, and Qt's pattern parser was most of that.
QString LineTime(const QDateTime& when) {
  const QDate date = when.date();
  // The buffer below has room for exactly four year digits, so an invalid time or a year outside 0
  // to 9999 is left to Qt.
  if (!when.isValid() || date.year() < 0 || date.year() > 9999)
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  const QTime time = when.time();
  char16_t text[19];
  const auto put = [&text](int at, int value, int width) {
    // Digits go in from the right and the rest is filled with zeros: month 7 in width 2 writes '7'
    // at 6, then '0' at 5.
    for (int i = width - 1; i >= 0; --i, value /= 10) text[at + i] = static_cast<char16_t>(u'0' + value % 10);
  };
  put(0, date.year(), 4);
  text[4] = u'-';
  put(5, date.month(), 2);
  text[7] = u'-';
  put(8, date.day(), 2);
  text[10] = u' ';
  put(11, time.hour(), 2);
  text[13] = u':';
  put(14, time.minute(), 2);
  text[16] = u':';
  put(17, time.second(), 2);
  // The length is given because the array has no terminating zero.
  return QString(reinterpret_cast<const QChar*>(text), 19);
}

}  // namespace

QString TLogRecord::GetLine(bool use_localised) const {
  const QString& text = use_localised ? localised : Unlocalised;
  const QString kind = LogKindText(Kind);
  QString line;
  // 19 characters of time and two tabs, so that the line is built with one allocation.
  line.reserve(19 + 2 + kind.size() + text.size());
  line += LineTime(When);
  line += QLatin1Char('\t');
  line += kind;
  line += QLatin1Char('\t');
  line += text;
  return line;
}

QString TLogRecord::GetFormatedLine(const QString& Fmt) const {
  enum Item { kId, kDate, kTime, kDateTime, kKind, kEngText, kLocText, kTick };
  static constexpr struct {
    const char16_t* name;
    Item item;
  } kPlaceholders[] = {
      {u"{id}", kId},     {u"{date}", kDate},       {u"{time}", kTime},       {u"{datetime}", kDateTime},
      {u"{kind}", kKind}, {u"{engtext}", kEngText}, {u"{loctext}", kLocText}, {u"{tick}", kTick}};
  const QLocale locale;
  const auto value = [&](Item item) -> QString {
    switch (item) {
      case kId: return QString::number(Id);
      case kDate: return locale.toString(When.date(), QLocale::ShortFormat);
      case kTime: return locale.toString(When.time(), QLocale::ShortFormat);
      case kDateTime: return locale.toString(When, QLocale::ShortFormat);
      case kKind: return LogKindText(Kind);
      case kEngText: return Unlocalised;
      case kLocText: return localised;
      case kTick: return QString::number(Ticks);
    }
    return {};
  };

  QString line;
  line.reserve(Fmt.size());
  const QStringView fmt(Fmt);
  for (qsizetype i = 0; i < fmt.size();) {
    bool replaced = false;
    if (fmt[i] == u'{') {
      for (const auto& p : kPlaceholders) {
        const QStringView name(p.name);
        if (fmt.sliced(i).startsWith(name)) {
          line += value(p.item);
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    // A brace that opens no known name is copied like other text, so "{foo}" stays as it is; names
    // match by exact case.
    if (!replaced) line += fmt[i++];
  }
  return line;
}
