#include "foundation/locale/LiteralQuoting.h"

QString QuoteLiteral(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('\'');
  bool inRun = false;  // inside a run of #codes, outside the quotes
  for (const QChar ch : text) {
    if (ch.unicode() < 32) {
      if (!inRun) out += QLatin1Char('\'');
      out += QLatin1Char('#') + QString::number(ch.unicode());
      inRun = true;
      continue;
    }
    if (inRun) {
      out += QLatin1Char('\'');
      inRun = false;
    }
    if (ch == QLatin1Char('\'')) out += QLatin1Char('\'');
    out += ch;
  }
  out += QLatin1Char('\'');
  return out;
}

namespace {

bool IsHexDigit(QChar ch) {
  return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ||
         (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'));
}

// Reads the code after a "#" at pos: "$" and up to four hex digits, or up to five
// decimal digits. Moves pos past what it read.
char16_t ReadCharCode(const QString& s, qsizetype& pos) {
  uint32_t code = 0;
  if (pos < s.size() && s.at(pos) == QLatin1Char('$')) {
    ++pos;
    for (int n = 0; n < 4 && pos < s.size() && IsHexDigit(s.at(pos)); ++n, ++pos) {
      code = code * 16 + static_cast<uint32_t>(QString(s.at(pos)).toUInt(nullptr, 16));
    }
  } else {
    for (int n = 0; n < 5 && pos < s.size() && s.at(pos).isDigit() && s.at(pos).unicode() < 128; ++n, ++pos) {
      code = code * 10 + static_cast<uint32_t>(s.at(pos).unicode() - '0');
    }
  }
  return static_cast<char16_t>(code & 0xFFFF);
}

}  // namespace

QString UnquoteLiteral(const QString& text) {
  if (text.isEmpty()) return {};
  QString out;
  qsizetype pos = 0;
  bool inQuote = false;
  while (pos < text.size()) {
    const QChar ch = text.at(pos);
    if (ch.unicode() < 32) break;
    if (inQuote) {
      ++pos;
      if (ch != QLatin1Char('\'')) {
        out += ch;
      } else if (pos < text.size() && text.at(pos) == QLatin1Char('\'')) {
        out += ch;
        ++pos;
      } else {
        inQuote = false;
      }
      continue;
    }
    if (ch == QLatin1Char('\'')) {
      inQuote = true;
      ++pos;
    } else if (ch == QLatin1Char(' ') || ch == QLatin1Char('+')) {
      ++pos;
    } else if (ch == QLatin1Char('#')) {
      ++pos;
      out += QChar(ReadCharCode(text, pos));
    } else {
      break;
    }
  }
  if (out.isEmpty() && text != QLatin1String("''")) return text;
  return out;
}
