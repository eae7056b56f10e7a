#include "foundation/locale/FormatSpecifiers.h"

namespace {

constexpr qsizetype kMaxLetters = 255;

bool IsAsciiLetter(QChar ch) {
  const char16_t u = ch.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// What may stand between "%" and its letter: "-" (left-justify), digits with ":"
// (an argument index), digits or "*" (width), "." and digits or "*" (precision).
bool IsPlaceholderInfix(QChar ch) {
  const char16_t u = ch.unicode();
  return (u >= '0' && u <= '9') || u == '.' || u == '-' || u == ':' || u == '*';
}

}  // namespace

QString FormatConversionLetters(const QString& text) {
  QString letters;
  bool open = false;
  for (const QChar ch : text) {
    if (ch == QLatin1Char('%')) {
      open = !open;
    } else if (open) {
      if (IsAsciiLetter(ch)) {
        if (letters.size() < kMaxLetters) letters += ch.toUpper();
        open = false;
      } else if (!IsPlaceholderInfix(ch)) {
        open = false;
      }
    }
  }
  return letters;
}

bool SameFormatSpecifiers(const QString& a, const QString& b) {
  return FormatConversionLetters(a) == FormatConversionLetters(b);
}
