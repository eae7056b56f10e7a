/*
 * Cuts, splits and formats text by index arithmetic, with no state kept between calls.
 * ReplaceBracedNames takes its header through TextBetween, splits it into names with
 * SplitCommaText and fills in the values. The two line breakers work on the caller's string in
 * place: the piece cut off goes to line, the trimmed rest stays in text, and the caller passes the
 * same string again until it is empty. A text short enough for the given column is handed over
 * whole.
 */
#include "foundation/system/TextHelpers.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsBreak(QChar c, const QString& breakChars) { return c.unicode() <= 0xFF && breakChars.contains(c); }

// Splits like the class library's comma text: commas and blanks separate, double
// quotes group ("" inside quotes is one quote).
QStringList SplitCommaText(const QString& text) {
  // Runs of separators collapse, so ",," adds no part, while a quoted "" does add an empty one.
  // Example: a, b,,"c d" gives a, b and c d. A closing quote ends the part, so text right behind
  // it starts a new one; an unclosed quote runs to the end.
  QStringList parts;
  qsizetype i = 0;
  const qsizetype n = text.size();
  const auto isSeparator = [](QChar c) { return c == QLatin1Char(',') || c.unicode() <= 0x20; };
  while (i < n) {
    while (i < n && isSeparator(text.at(i))) ++i;
    if (i >= n) break;
    QString part;
    if (text.at(i) == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (text.at(i) == QLatin1Char('"')) {
          if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
            part += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        part += text.at(i++);
      }
    } else {
      while (i < n && !isSeparator(text.at(i))) part += text.at(i++);
    }
    parts << part;
  }
  return parts;
}

}  // namespace

QString TextBetween(const QString& text, qsizetype& cursor, QChar open, QChar close) {
  if (cursor < 0) cursor = 0;
  if (text.isEmpty() || cursor >= text.size()) return {};
  const qsizetype start = text.indexOf(open, cursor);
  if (start < 0) {
    // Moving the cursor to the end makes the next call return at once, so a loop over the text
    // stops.
    cursor = text.size();
    return {};
  }
  // The search starts behind the open character, so open and close may be the same character.
  const qsizetype end = text.indexOf(close, start + 1);
  if (end < 0) {
    cursor = text.size();
    return text.mid(start + 1);
  }
  cursor = end + 1;
  return text.mid(start + 1, end - start - 1);
}

QString ReplaceBracedNames(const QString& text, const QStringList& values) {
  qsizetype cursor = 0;
  const QString header = TextBetween(text, cursor, QLatin1Char('{'), QLatin1Char('}'));
  if (header.isEmpty()) return text;
  const QStringList names = SplitCommaText(header);
  // The result starts behind the header's closing brace, so text in front of the header is dropped
  // as well.
  QString result = text.mid(cursor);
  // Names are replaced one after another over the whole result, so a value that itself contains a
  // later name in braces is expanded in turn. A name without a value becomes empty.
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString value = i < values.size() ? values.at(i) : QString();
    result.replace(QLatin1Char('{') + names.at(i) + QLatin1Char('}'), value);
  }
  return result;
}

QString TrimControls(const QString& s) {
  qsizetype first = 0, last = s.size();
  while (first < last && s.at(first).unicode() <= 0x20) ++first;
  while (last > first && s.at(last - 1).unicode() <= 0x20) --last;
  return s.mid(first, last - first);
}

QString RemoveExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

int SplitLowerCaseList(QStringList& list, const char* text) {
  list.clear();
  if (!text) return 0;
  QByteArray part;
  const auto flush = [&]() {
    if (!part.isEmpty()) list << QString::fromLatin1(part);
    part.clear();
  };
  for (const char* p = text; *p; ++p) {
    if (*p == ',' || *p == '|') {
      flush();
    } else {
      part += LowerAsciiChar(*p);
    }
  }
  // The last part has no separator behind it and would be lost without this call.
  flush();
  return static_cast<int>(list.size());
}

void CutTextLineNear(QString& text, const QString& breakChars, int col, QString& line, int maxCol) {
  const qsizetype length = text.size();
  if (col >= length) {
    line = TrimControls(text);
    text.clear();
    return;
  }
  if (col < 0) col = 0;
  // Searches outward from col, left before right: with col 5 the order is 5, 6, 4, 7, 3. The right
  // side stops at maxCol and the left side at 0, and the loop ends once both are used up.
  for (qsizetype step = 0;; ++step) {
    const qsizetype j = col - step;
    const qsizetype i = col + 1 + step;
    const bool jValid = j >= 0;
    const bool iValid = i < length && i <= maxCol;
    if (!jValid && !iValid) break;
    const qsizetype k = (jValid && IsBreak(text.at(j), breakChars))   ? j
                        : (iValid && IsBreak(text.at(i), breakChars)) ? i
                                                                      : -1;
    if (k >= 0) {
      // The break character stays on the line: a hyphen remains visible, a blank is trimmed away.
      line = TrimControls(text.left(k + 1));
      text = TrimControls(text.mid(k + 1));
      return;
    }
  }
  // No break: cut with a hyphen, taking at least one character so that a caller
  // looping until the text is empty always gets on.
  const qsizetype cut = std::max<qsizetype>(col, 1);
  line = text.left(cut) + QLatin1Char('-');
  text = TrimControls(text.mid(cut));
}

void CutTextLineBefore(QString& text, const QString& breakChars, int target, QString& line, int limit) {
  const qsizetype length = text.size();
  if (limit >= length) {
    line = TrimControls(text);
    text.clear();
    return;
  }
  // The window lies evenly around target: target 30 and limit 40 give low 20. The widening to
  // qsizetype comes before the doubling, so a large target cannot overflow an int.
  const qsizetype low = std::max<qsizetype>(qsizetype{2} * target - limit, 1);
  // p counts the characters kept, so the break character is at p - 1, and the longest line within
  // the limit wins.
  for (qsizetype p = limit; p >= low; --p) {
    if (IsBreak(text.at(p - 1), breakChars)) {
      line = TrimControls(text.left(p));
      text = TrimControls(text.mid(p));
      return;
    }
  }
  // Without a break the cut falls midway: target 30 and limit 40 keep 35 characters plus the
  // hyphen.
  const qsizetype cut = std::clamp<qsizetype>((qsizetype{target} + limit) / 2, 1, length);
  line = text.left(cut) + QLatin1Char('-');
  text = TrimControls(text.mid(cut));
}

QString GuidToText(const TGuid& g) {
  char buffer[40];
  // The text takes 38 characters and a terminating zero, which fits the 40 bytes.
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3, g.D4[0],
                g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return QString::fromLatin1(buffer);
}

QString PackedVersionToText(uint32_t v) {
  return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 10) & 0x3F).arg(v & 0x3FF);
}

void DebugTrace(const QString& fmt, std::initializer_list<TFormatArg> args) {
  const QByteArray text = SafeFormat(fmt, args).toUtf8();
  // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  std::fprintf(stderr, "%s\n", text.constData());
}
