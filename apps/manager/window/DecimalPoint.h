#pragma once
// While it lives, numbers are formatted with "." by the C library and by Qt's default
// locale, whatever the user's locale says; both are given back when it ends.

#include <QLocale>
#include <string>

class TDecimalPoint {
 public:
  TDecimalPoint();
  ~TDecimalPoint();
  TDecimalPoint(const TDecimalPoint&) = delete;
  TDecimalPoint& operator=(const TDecimalPoint&) = delete;

 private:
  QLocale FLocale;
  std::string FNumeric;
};
