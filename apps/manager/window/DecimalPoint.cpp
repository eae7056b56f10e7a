#include "apps/manager/window/DecimalPoint.h"

#include <clocale>

TDecimalPoint::TDecimalPoint() : FNumeric(std::setlocale(LC_NUMERIC, nullptr)) {
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
}

TDecimalPoint::~TDecimalPoint() {
  std::setlocale(LC_NUMERIC, FNumeric.c_str());
  QLocale::setDefault(FLocale);
}
