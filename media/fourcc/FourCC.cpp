/*
 * Renders a code byte by byte from the low end, quoting each printable byte separately at first.
 */
#include "media/fourcc/FourCC.h"

QString FourCCToText(uint32_t code) {
  QString text;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = static_cast<uint8_t>(code >> (8 * i));
    if (c >= 32 && c <= 127)
      text += u'"' + QChar(c) + u'"';
    else
      text += QStringLiteral("#$") + QString::number(c, 16).toUpper().rightJustified(2, u'0');
  }
  // Joins neighbouring quoted bytes: "R""I" becomes "RI".
  text.replace(QStringLiteral("\"\""), QString());
  return text + QStringLiteral(" (0x") + QString::number(code, 16).toUpper().rightJustified(8, u'0') + u')';
}
