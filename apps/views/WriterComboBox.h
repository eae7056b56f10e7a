#pragma once
// The writer box of the windows: a combo box showing the lines of the drive layer's
// writer list. A drive's item carries its letter (a QChar) as data; the image file and
// the notices carry none.

#include "drive/media/MediaInfosHolder.h"

class QComboBox;

void ShowWriterList(QComboBox& combo, const TWriterList& list);

// From now on combo shows the holder's lines (none when combo is null); then the holder
// scans first (refreshFirst) or lists its present entries. defaultDrive 0: the drive of
// the box's selected line, if any.
void FillComboBox(TMediaInfosHolder& holder, QComboBox* combo, bool refreshFirst, char defaultDrive, bool addISOOutput);
