/*
 * Holds a script section as a table of trimmed strings. NextLine takes the column names from the
 * format line and then appends a row for each data line, while AddBlock replaces the rows with a
 * single one; both leave the splitting to SplitFields. The Value methods find a column by name
 * through GetFormat and convert the text when asked, so a bad field shows up as 0 or empty at that
 * point and not while reading.
 */
#include "subtitles/subtitlefile/SSASection.h"

#include <cmath>

// "0:01:02.50" gives (60 + 2) * 1000 + 50 * 10 = 62500. Minutes and seconds above 59 are accepted
// and simply added.
int64_t SsaTimeToMs(const QString& v) {
  if (v.size() != 10 || v[1] != u':' || v[4] != u':' || v[7] != u'.') return 0;
  bool ok[4];
  const int h = v.mid(0, 1).toInt(&ok[0]), m = v.mid(2, 2).toInt(&ok[1]), s = v.mid(5, 2).toInt(&ok[2]),
            cc = v.mid(8, 2).toInt(&ok[3]);
  if (!(ok[0] && ok[1] && ok[2] && ok[3]) || h < 0 || m < 0 || s < 0 || cc < 0) return 0;
  return (m * 60LL + h * 3600LL + s) * 1000 + cc * 10LL;
}

void TSSASection::Clear() {
  FHaveformat = false;
  FormatNames.clear();
  FRows.clear();
}

bool TSSASection::SplitFields(const QString& values, QStringList& row) const {
  // Column 0 is already in row, put there by the caller.
  const qsizetype wanted = FormatNames.size() - 1;
  qsizetype pos = 0;
  for (qsizetype col = 0; col < wanted; ++col) {
    if (pos > values.size()) return false;
    // The last column takes the whole rest, so commas in the text survive: with three columns
    // "a,b,c,d" gives "a", "b" and "c,d".
    if (col + 1 == wanted) {
      row.append(values.mid(pos).trimmed());
      return true;
    }
    const qsizetype comma = values.indexOf(u',', pos);
    if (comma < 0) {
      row.append(values.mid(pos).trimmed());
      return col + 1 == wanted;
    }
    row.append(values.mid(pos, comma - pos).trimmed());
    pos = comma + 1;
  }
  return true;
}

bool TSSASection::NextLine(const QString& line) {
  if (!FHaveformat) {
    if (!line.startsWith(QStringLiteral("Format:"))) return false;
    QStringList names{QStringLiteral("Format")};
    for (const QString& n : line.mid(7).split(u',')) {
      const QString name = n.trimmed();
      // A repeated name, "Format" included, rejects the line before anything is stored, so a later
      // format line can still be taken. The comparison ignores case because GetFormat does.
      if (names.contains(name, Qt::CaseInsensitive)) return false;
      names.append(name);
    }
    FormatNames = names;
    FHaveformat = FormatNames.size() > 1;
    return FHaveformat;
  }
  const qsizetype colon = line.indexOf(u':');
  QStringList row{(colon < 0 ? line : line.left(colon)).trimmed()};
  const bool complete = colon >= 0 && SplitFields(line.mid(colon + 1), row);
  FRows.push_back(row);
  return complete;
}

bool TSSASection::AddBlock(const QString& line) {
  if (!FHaveformat) return false;
  qsizetype end = line.indexOf(u':');
  if (end < 0) end = line.indexOf(u',');
  FRows.clear();
  QStringList row{(end < 0 ? line : line.left(end)).trimmed()};
  const bool complete = end >= 0 && SplitFields(line.mid(end + 1), row);
  FRows.push_back(row);
  return complete;
}

void TSSASection::define_mkv_styles() {
  Clear();
  // ReadOrder takes column 0, the place of the key in script lines, and SplitFields fills the
  // eight columns after it.
  FormatNames = QStringList{"ReadOrder", "Layer", "Style", "Name", "MarginL", "MarginR", "MarginV", "Effect", "Text"};
  FHaveformat = true;
}

int TSSASection::GetFormat(const QString& name) const {
  for (qsizetype k = 0; k < FormatNames.size(); ++k)
    if (FormatNames[k].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(k);
  return -1;
}

QString TSSASection::Value(const QString& name, int row) const {
  const int col = GetFormat(name);
  if (col < 0 || row < 0 || row >= Count()) return {};
  // A row cut short has no such column; value() then gives an empty string.
  return FRows[static_cast<size_t>(row)].value(col);
}

int64_t TSSASection::ValueAsInteger(const QString& name, int row) const {
  QString v = Value(name, row);
  bool ok = false;
  int64_t result = 0;
  const qsizetype h = v.indexOf(QStringLiteral("&H"), 0, Qt::CaseInsensitive);
  if (h == 0) {
    result = static_cast<int64_t>(v.mid(2).toULongLong(&ok, 16));
  } else {
    result = v.toLongLong(&ok);
  }
  return ok ? result : 0;
}

TColor32 TSSASection::ValueAsColour(const QString& name, int row) const {
  const auto v = static_cast<uint32_t>(ValueAsInteger(name, row));
  // The file order is blue, green, red: &H000000FF becomes opaque red, 0xFFFF0000. A field that
  // does not read is 0 and so becomes opaque black.
  const uint32_t red = v & 0xFF, green = v >> 8 & 0xFF, blue = v >> 16 & 0xFF, alpha = 255 - (v >> 24 & 0xFF);
  return alpha << 24 | red << 16 | green << 8 | blue;
}

double TSSASection::ValueAsFloat(const QString& name, int row) const {
  bool ok = false;
  const double v = Value(name, row).toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

int64_t TSSASection::ValueAsMillisecond(const QString& name, int row) const { return SsaTimeToMs(Value(name, row)); }
