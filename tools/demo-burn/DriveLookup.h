#pragma once
// Which drive the user means: a drive letter ("E", "e:"), a device node ("/dev/sr0")
// or a virtual drive folder, found through the drive-letter table and then in the
// program's drive list.

#include <QString>

class TAspi;
class TAbstractDevice;

// The letter of the drive; throws EQelBadInput when there is none. A virtual drive
// folder that is not listed yet is added to this process's list of virtual drives.
char ResolveDriveLetter(const QString& drive);

// The drive of that letter in a connected drive list; throws when it is not there.
TAbstractDevice& DriveOfLetter(TAspi& aspi, char letter);
