#pragma once
// Subtitle text from bytes: a byte-order mark decides the encoding where there is one,
// else the code page given (through iconv), else the process's ANSI code page.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Bytes a code page cannot map become U+FFFD; an unknown code page falls back to the
// ANSI code page, then to Latin-1.
QString DecodeSubtitleText(const QByteArray& bytes, uint32_t CodePage);
// The text's lines, split at CR LF, LF or CR; a final line break adds no empty line.
QStringList SubtitleLines(const QString& text);
