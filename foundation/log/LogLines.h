#pragma once
// Log files read back as lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a log file written here begins with: UTF-8's byte-order mark.
inline constexpr char kLogBom[] = "\xEF\xBB\xBF";

// The lines of a file's text, read by its byte-order mark (UTF-8 without one); CR LF,
// CR and LF all end a line.
QStringList DecodeLogLines(const QByteArray& bytes);

// A crash log as it is shown: newest first. The file is appended to (safe while the
// program may die at any moment), so it holds its lines oldest first; here every
// record, a dated line with the undated lines that continue it, comes before the
// older ones and keeps its own lines in order. Raises EQelIoError when the file
// cannot be read or is too large to be a log.
QStringList ReadCrashLogNewestFirst(const QString& fileName);
