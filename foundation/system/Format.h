#pragma once
// The class library's Format: "%[index:][-][width][.precision]type" with the types
// d, u, x, e, f, g, n, m, p and s (and "*" for width or precision from the
// arguments). A specifier that does not fit its argument, or a missing argument,
// raises EQelBadInput; SafeFormat answers the pattern unchanged instead.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/QelError.h"

// One argument of Format.
class TFormatArg {
 public:
  using Value = std::variant<int64_t, uint64_t, double, QString, const void*>;
  TFormatArg(int v) : value_(static_cast<int64_t>(v)) {}
  TFormatArg(long v) : value_(static_cast<int64_t>(v)) {}
  TFormatArg(long long v) : value_(static_cast<int64_t>(v)) {}
  TFormatArg(unsigned v) : value_(static_cast<uint64_t>(v)) {}
  TFormatArg(unsigned long v) : value_(static_cast<uint64_t>(v)) {}
  TFormatArg(unsigned long long v) : value_(static_cast<uint64_t>(v)) {}
  TFormatArg(double v) : value_(v) {}
  TFormatArg(const QString& v) : value_(v) {}
  TFormatArg(const char* v) : value_(QString::fromUtf8(v)) {}
  TFormatArg(const std::string& v) : value_(QString::fromStdString(v)) {}
  TFormatArg(const void* v) : value_(v) {}
  const Value& value() const { return value_; }

 private:
  Value value_;
};

using TFormatArgs = std::vector<TFormatArg>;

QString Format(const QString& fmt, std::span<const TFormatArg> args);
inline QString Format(const QString& fmt, std::initializer_list<TFormatArg> args) {
  return Format(fmt, std::span<const TFormatArg>(args.begin(), args.size()));
}

QString SafeFormat(const QString& fmt, std::span<const TFormatArg> args);
inline QString SafeFormat(const QString& fmt, std::initializer_list<TFormatArg> args) {
  return SafeFormat(fmt, std::span<const TFormatArg>(args.begin(), args.size()));
}

// Texts are UTF-16 throughout, so the wide form is the same function.
inline QString SafeWideFormat(const QString& fmt, std::initializer_list<TFormatArg> args) {
  return SafeFormat(fmt, args);
}
