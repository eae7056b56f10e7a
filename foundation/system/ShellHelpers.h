#pragma once
// Process functions: a process's program and finding processes by name. Opening
// documents is on the GUI side (foundation/controls/ShellOpen.h).

#include <QString>

// The full path of the process's program; empty when it cannot be read.
QString GetProcessImagePath(int pid);

// The id of the first process whose program name equals name (case ignored, with or
// without ".exe"); -1 when none.
int FindProcessIdByName(const QString& name);
