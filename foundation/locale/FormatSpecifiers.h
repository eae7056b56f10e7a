#pragma once
// The check that a translation keeps its original's format conversions.

#include <QString>

// The conversion letters of the placeholders in text, upper case, in order: "%%"
// gives none; flags, an index ("%0:s"), a width or "*" and a precision may stand
// between "%" and the letter. At most 255 letters.
QString FormatConversionLetters(const QString& text);
// True when both texts have the same conversion letters in the same order.
bool SameFormatSpecifiers(const QString& a, const QString& b);
