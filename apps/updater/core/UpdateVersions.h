#pragma once
// The texts of the update check: the version file of the update server, the comparison
// of version texts and the checksum of the checked program.

#include <QString>
#include <QStringList>

// The newest version named by the first line that gives one: "5.0.0.17<TAB>date" gives
// its text before the TAB, "05000011=any text" the packed version read in hexadecimal
// (0 when it does not parse). Empty when no line gives a version.
QString ParseWebVersion(const QStringList& lines);

// Compares two version texts number by number from the left: below 0 when a is older,
// 0 when both are equal, above 0 when a is newer. Missing numbers count 0.
int CompareVersions(const QString& a, const QString& b);

// True for a text that can be a version ("5.0.0.17", "5.1 beta"): what may be stored
// from a server's answer.
bool IsPlainVersionText(const QString& text);

// "$" and the file's CRC-32 in eight upper-case hexadecimal digits; "error" when the
// file cannot be read.
QString FileCrc32Text(const QString& fileName);
