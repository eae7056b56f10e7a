#pragma once
// The crash logs that killed or crashed runs left beside the crash log: read and
// removed by the next run, whose log then carries their lines into the main log file,
// so that they neither pile up nor get lost.

#include <QString>
#include <QStringList>

// found: a crash log of an earlier process, as TLogFile::crashfile_exists gives it
// ("<name>_PID<n><ext>"). Every file of that form in its folder but this process's
// own is read and removed; the answer is their lines, each file's introduced by a line
// naming it.
QStringList TakeLeftCrashLogs(const QString& found);
