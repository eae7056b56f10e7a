// Speed choices as the writer dialogs' speed boxes hold them.

#include <charconv>
#include <QStringList>
#include <cmath>

#include "drive/media/MediaInsertedDetails.h"

float TMediaInsertedDetails::ParseSpeedFactor(const QString& text) {
  QString cleaned = text;
  cleaned.remove(u'x');
  const std::string digits = cleaned.trimmed().toStdString();
  float value = 0;
  const char* end = digits.data() + digits.size();
  const auto [at, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc() || at != end || !std::isfinite(value)) return 4;
  return value;
}

int TMediaInsertedDetails::FindSpeedIndex(const QString& speedList, float speed) {
  QString text = speedList;
  text.remove(u' ').remove(u'\t').remove(u'\r');
  const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
  if (lines.isEmpty()) return -1;
  const QString shown = QString::number(std::lround(speed)) + u'x';
  const int exact = int(lines.indexOf(shown));
  if (exact >= 0) return exact;
  for (int i = 0; i < lines.size(); ++i)
    if (ParseSpeedFactor(lines[i]) <= speed) return i;
  return int(lines.size()) - 1;
}
