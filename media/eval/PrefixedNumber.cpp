/*
 * Reads one number from the start of a text in a single pass: spaces, signs, base mark, digits,
 * fraction, prefix and byte mark, in that order. StrToFloatWithPrefixW() does the work and reports
 * how far it came; the 8-bit and the 1-based variants only convert their input and positions
 * around it. Reading stops at the first character that does not fit, and judging the rest is left
 * to the caller.
 */
#include "media/eval/PrefixedNumber.h"

#include <cmath>

namespace {

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// The decimal exponent of an SI prefix at i (and its length), or false.
bool PrefixAt(QStringView t, qsizetype i, int& exponent, qsizetype& length) {
  if (i >= t.size()) return false;
  length = 1;
  switch (t[i].unicode()) {
    case 'y': exponent = -24; return true;
    case 'z': exponent = -21; return true;
    case 'a': exponent = -18; return true;
    case 'f': exponent = -15; return true;
    case 'p': exponent = -12; return true;
    case 'n': exponent = -9; return true;
    case 'u':
    case u'\u00B5': exponent = -6; return true;
    case 'm': exponent = -3; return true;
    case 'c':
    case '%': exponent = -2; return true;
    // The letter after d decides: 2da is 20, while 3d is 0.3.
    case 'd':
      if (i + 1 < t.size() && t[i + 1] == u'a') {
        exponent = 1;
        length = 2;
      } else {
        exponent = -1;
      }
      return true;
    case 'h': exponent = 2; return true;
    case 'k':
    case 'K': exponent = 3; return true;
    case 'M': exponent = 6; return true;
    case 'G': exponent = 9; return true;
    case 'T': exponent = 12; return true;
    case 'P': exponent = 15; return true;
    case 'E': exponent = 18; return true;
    case 'Z': exponent = 21; return true;
    case 'Y': exponent = 24; return true;
    default: return false;
  }
}

}  // namespace

TPrefixedNumber StrToFloatWithPrefixW(QStringView t) {
  qsizetype i = 0;
  const qsizetype n = t.size();
  while (i < n && t[i] == u' ') ++i;
  if (i >= n) return {};

  bool negative = false;
  while (i < n && (t[i] == u'+' || t[i] == u'-')) {
    if (t[i] == u'-') negative = !negative;
    ++i;
    while (i < n && t[i] == u' ') ++i;
  }

  bool hex = false;
  if (i < n && t[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  const double base = hex ? 16 : 10;
  const auto digit = [&](qsizetype k) {
    if (k >= n) return -1;
    // In hexadecimal the letters a to f are digits before they can be prefixes, so 0x1d is 29 and
    // not a tenth of 1.
    if (hex) return HexDigit(t[k]);
    // isDigit() also accepts the digits of other scripts, for which subtracting '0' would give
    // nonsense; the limit of 128 keeps to ASCII.
    return t[k].isDigit() && t[k].unicode() < 128 ? t[k].unicode() - '0' : -1;
  };

  double value = 0;
  bool any = false;
  for (int d; (d = digit(i)) >= 0; ++i) {
    value = value * base + d;
    any = true;
  }
  if (i < n && t[i] == u'.') {
    // The dot itself counts as read, so "1." is 1 with both characters taken.
    any = true;
    ++i;
    double scale = 1 / base;
    for (int d; (d = digit(i)) >= 0; ++i, scale /= base) value += d * scale;
  }
  // Spaces, signs and a base mark alone are given back: "-" and "0xg" both answer next = 0.
  if (!any) return {};

  int exponent = 0;
  qsizetype length = 0;
  if (PrefixAt(t, i, exponent, length)) {
    i += length;
    if (i < n && t[i] == u'i') {
      // Three decades become ten binary digits: k has exponent 3, 3 / 0.3 = 10, and 2^10 = 1024.
      value *= std::pow(2.0, exponent / 0.3);
      ++i;
    } else {
      value *= std::pow(10.0, exponent);
    }
  }
  if (i < n && t[i] == u'B') {
    value *= 8;
    ++i;
  }
  return {negative ? -value : value, i};
}

TPrefixedNumber StrToFloatWithPrefix(std::string_view text) {
  // Latin-1 turns each byte into one character, so next is also an index into the 8-bit text.
  const QString wide = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  return StrToFloatWithPrefixW(wide);
}

TNumberAt ParseNumberAt(QStringView text, qsizetype pos) {
  if (pos < 1 || pos > text.size()) return {0, text.size() + 1};
  const TPrefixedNumber r = StrToFloatWithPrefixW(text.mid(pos - 1));
  // With nothing read next is 0 and the position comes back unchanged, which is how the expression
  // parser notices that no number stands there.
  return {r.value, pos + r.next};
}

TIdentifierAt ReadIdentifierAt(QStringView text, qsizetype pos) {
  TIdentifierAt r{QString(), pos};
  if (pos < 1) return r;
  qsizetype i = pos - 1;
  while (i < text.size()) {
    const char16_t c = text[i].unicode();
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) break;
    ++i;
  }
  r.name = text.mid(pos - 1, i - (pos - 1)).toString();
  r.pos = i + 1;
  return r;
}
