#pragma once
// Drive letters as the file helpers meet them in Windows-style texts ("d:\temp"):
// the letters of the drive-letter table and where their media can be read.

#include <QChar>
#include <QString>
#include <optional>

// True when text starts with a drive letter and ":".
bool StartsWithDriveLetter(const QString& text);
// The folder where the medium of drive letter is found (a mounted disc's mount point,
// a virtual drive's folder); nothing when the letter has no drive or it is not mounted.
std::optional<QString> DriveRootFolder(QChar letter);
// Whether the letter names a drive of the table, present now.
bool DriveLetterPresent(QChar letter);
// The letters of the present optical drives, in order.
QString OpticalDriveLetters();
