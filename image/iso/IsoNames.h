#pragma once
// ISO 9660 identifiers made from long file and folder names. The result is 8-bit, with
// no version suffix. level1 cuts to 8.3; relaxed also allows "#", "-" and "~".

#include <QByteArray>
#include <QString>

QByteArray MakeIsoFileName(const QString& name, bool level1, bool relaxed);
QByteArray MakeIsoDirName(const QString& name, bool level1, bool relaxed);

// Joliet holds UCS-2 only: every character beyond the BMP (a surrogate pair) and any
// lone surrogate becomes "_".
QString ReplaceBeyondBmp(const QString& name);

// Joliet names hold no control character and none of * / : ; ? \ and ", which readers
// take as separators or versions: each becomes "_", as in ISO names.
QString ReplaceJolietReserved(const QString& name);

// The bytes of a Joliet identifier: UTF-16 big-endian.
QByteArray JolietBytes(const QString& name);
