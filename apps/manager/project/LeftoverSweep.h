#pragma once
// What killed or failed runs of this user left behind, removed at the Manager's next
// start: hand-off lists that no engine will read, and temporaries of project saves
// that never ended. Only regular files of this user, untouched for a minute, go; a
// list a running process still names and a save that still holds its lock stay.

#include <QString>

// Hand-off lists ("~fxc_fl-…-….fxc") in folder; the number removed.
int SweepStaleHandOffLists(const QString& folder);
// Save temporaries ("<x>.fxc.XXXXXX") in folder; the number removed.
int SweepStaleSaveTemporaries(const QString& folder);
