#include "foundation/log/LogRecord.h"

#include <QLocale>

void TLogRecord::SetKind_AsText(const QString& text) {
  if (const auto kind = LogKindFromText(text)) Kind = *kind;
}

QString TLogRecord::GetLine(bool use_localised) const {
  return When.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\t') + LogKindText(Kind) +
         QLatin1Char('\t') + (use_localised ? localised : Unlocalised);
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
    if (!replaced) line += fmt[i++];
  }
  return line;
}
