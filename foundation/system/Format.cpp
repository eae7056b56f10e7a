#include "foundation/system/Format.h"

#include <cmath>
#include <cstdio>

namespace {

struct Conversion {
  bool left = false;
  int width = -1;
  int precision = -1;
  QChar type;
};

[[noreturn]] void Fail(const QString& fmt) {
  throw EQelBadInput("Format '" + fmt.toStdString() + "' invalid or incompatible with argument");
}

bool IsInteger(const TFormatArg& a) {
  return std::holds_alternative<int64_t>(a.value()) || std::holds_alternative<uint64_t>(a.value());
}

int64_t AsInt(const TFormatArg& a) {
  if (const auto* v = std::get_if<int64_t>(&a.value())) return *v;
  return static_cast<int64_t>(std::get<uint64_t>(a.value()));
}

double AsDouble(const TFormatArg& a) {
  if (const auto* d = std::get_if<double>(&a.value())) return *d;
  if (const auto* v = std::get_if<int64_t>(&a.value())) return static_cast<double>(*v);
  return static_cast<double>(std::get<uint64_t>(a.value()));
}

QString Digits(uint64_t v, int base, int minDigits) {
  QString s = QString::number(v, base).toUpper();
  if (minDigits > s.size()) s = QString(minDigits - s.size(), QLatin1Char('0')) + s;
  return s;
}

QString FromC(const char* pattern, int precision, double v) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern, precision, v);
  return QString::fromLatin1(buffer);
}

QString WithThousands(const QString& fixed) {
  const bool negative = fixed.startsWith(QLatin1Char('-'));
  QString body = negative ? fixed.mid(1) : fixed;
  qsizetype dot = body.indexOf(QLatin1Char('.'));
  if (dot < 0) dot = body.size();
  for (qsizetype at = dot - 3; at > 0; at -= 3) body.insert(at, QLatin1Char(','));
  return negative ? QLatin1Char('-') + body : body;
}

// Scientific form with an exponent of at least minExp digits: "1.5E+003".
QString Scientific(double v, int significant, int minExp) {
  QString s = FromC("%.*E", std::max(0, significant - 1), v);
  const qsizetype e = s.indexOf(QLatin1Char('E'));
  if (e < 0) return s;  // inf, nan
  QString mantissa = s.left(e);
  const QChar sign = s.at(e + 1);
  QString exponent = s.mid(e + 2);
  while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
  if (exponent.size() < minExp) exponent = QString(minExp - exponent.size(), QLatin1Char('0')) + exponent;
  return mantissa + QLatin1Char('E') + (minExp > 0 || sign == QLatin1Char('-') ? QString(sign) : QString()) + exponent;
}

// Shortest of fixed and scientific with at most `significant` digits, no trailing zeros.
QString General(double v, int significant) {
  if (v == 0) return QStringLiteral("0");
  if (!std::isfinite(v)) return FromC("%.*G", 1, v);
  QString fixed = FromC("%.*G", significant, v);
  const bool useScientific = fixed.contains(QLatin1Char('E')) || std::fabs(v) < 0.00001;
  if (!useScientific) return fixed;
  QString s = Scientific(v, significant, 0);
  const qsizetype e = s.indexOf(QLatin1Char('E'));
  QString mantissa = s.left(e);
  if (mantissa.contains(QLatin1Char('.'))) {
    while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
    if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
  }
  return mantissa + s.mid(e);
}

QString Convert(const QString& fmt, const Conversion& conv, const TFormatArg& arg) {
  const char type = conv.type.toUpper().toLatin1();
  switch (type) {
    case 'D': {
      if (!IsInteger(arg)) Fail(fmt);
      const int64_t v = AsInt(arg);
      const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      return (v < 0 ? QStringLiteral("-") : QString()) + Digits(magnitude, 10, conv.precision);
    }
    case 'U': {
      if (!IsInteger(arg)) Fail(fmt);
      return Digits(static_cast<uint64_t>(AsInt(arg)), 10, conv.precision);
    }
    case 'X': {
      if (!IsInteger(arg)) Fail(fmt);
      return Digits(static_cast<uint64_t>(AsInt(arg)), 16, conv.precision);
    }
    case 'F':
    case 'N':
    case 'M':
    case 'E':
    case 'G': {
      if (std::holds_alternative<QString>(arg.value()) || std::holds_alternative<const void*>(arg.value())) Fail(fmt);
      const double v = AsDouble(arg);
      if (type == 'E') return Scientific(v, conv.precision < 0 ? 15 : std::clamp(conv.precision, 1, 18), 3);
      if (type == 'G') return General(v, conv.precision < 0 ? 15 : std::clamp(conv.precision, 1, 18));
      const QString fixed = FromC("%.*f", conv.precision < 0 ? 2 : std::min(conv.precision, 18), v);
      return type == 'F' ? fixed : WithThousands(fixed);
    }
    case 'P': {
      const auto* p = std::get_if<const void*>(&arg.value());
      if (!p) Fail(fmt);
      return Digits(reinterpret_cast<uintptr_t>(*p), 16, static_cast<int>(2 * sizeof(void*)));
    }
    case 'S': {
      const auto* s = std::get_if<QString>(&arg.value());
      if (!s) Fail(fmt);
      return conv.precision >= 0 ? s->left(conv.precision) : *s;
    }
    default: Fail(fmt);
  }
}

}  // namespace

QString Format(const QString& fmt, std::span<const TFormatArg> args) {
  QString out;
  size_t next = 0;
  const qsizetype n = fmt.size();
  const auto takeInt = [&]() -> int {
    if (next >= args.size() || !IsInteger(args[next])) Fail(fmt);
    return static_cast<int>(AsInt(args[next++]));
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = fmt.at(i);
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    if (++i >= n) Fail(fmt);
    if (fmt.at(i) == QLatin1Char('%')) {
      out += QLatin1Char('%');
      continue;
    }
    Conversion conv;
    // A number met first is the index when a ":" follows it, else the width.
    const auto number = [&](int& target) {
      if (i < n && fmt.at(i) == QLatin1Char('*')) {
        target = takeInt();
        ++i;
        return true;
      }
      bool any = false;
      int v = 0;
      while (i < n && fmt.at(i).isDigit()) {
        v = std::min(v * 10 + fmt.at(i).digitValue(), 1'000'000);
        ++i;
        any = true;
      }
      if (any) target = v;
      return any;
    };
    int first = -1;
    const bool hadFirst = number(first);
    if (hadFirst && i < n && fmt.at(i) == QLatin1Char(':')) {
      next = static_cast<size_t>(first);
      ++i;
    } else if (hadFirst) {
      conv.width = first;
    }
    if (conv.width < 0) {
      if (i < n && fmt.at(i) == QLatin1Char('-')) {
        conv.left = true;
        ++i;
      }
      number(conv.width);
    }
    if (i < n && fmt.at(i) == QLatin1Char('.')) {
      ++i;
      conv.precision = 0;
      number(conv.precision);
    }
    if (i >= n) Fail(fmt);
    conv.type = fmt.at(i);
    if (next >= args.size()) Fail(fmt);
    QString text = Convert(fmt, conv, args[next++]);
    if (conv.width > text.size()) {
      const QString pad(conv.width - text.size(), QLatin1Char(' '));
      text = conv.left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

QString SafeFormat(const QString& fmt, std::span<const TFormatArg> args) {
  try {
    return Format(fmt, args);
  } catch (const EQelError&) {
    return fmt;
  }
}
