#pragma once
// Numbers as option texts write them: signs, decimal or hexadecimal ("$", "0x") digits
// with an optional fraction, then an SI prefix ("k", "M", "m", "%", "da"...), an "i"
// that makes the prefix binary (1024 per three decades) and a "B" for bytes (x8).
// There is no exponent part: "1e3" reads as 1 followed by "e3".

#include <QString>
#include <QStringView>
#include <string_view>

struct TPrefixedNumber {
  double value = 0;
  // Index of the first character not read; 0 when nothing was read.
  qsizetype next = 0;
};

// Reads from the start of text, after any spaces.
TPrefixedNumber StrToFloatWithPrefixW(QStringView text);
// The same for 8-bit text, taken as Latin-1 (0xB5 is the micro sign).
TPrefixedNumber StrToFloatWithPrefix(std::string_view text);

// Reads at the 1-based position pos; answers the value and the 1-based position after
// it. A position beyond the text gives 0 and the text's length + 1.
struct TNumberAt {
  double value = 0;
  qsizetype pos = 1;
};
TNumberAt ParseNumberAt(QStringView text, qsizetype pos);

// The run of letters and "_" at the 1-based position pos, and the position after it.
struct TIdentifierAt {
  QString name;
  qsizetype pos = 1;
};
TIdentifierAt ReadIdentifierAt(QStringView text, qsizetype pos);
