#pragma once
// Shell and process functions: opening documents and folders with the desktop's
// handler (never through a shell command line) and finding processes by name.

#include <QString>

// Opens document (a file, folder or URL) with its handler; false for an empty text or
// when no handler took it.
bool ShellOpen(const QString& document);
// Shows path in the file manager.
bool OpenInExplorer(const QString& path);

// The full path of the process's program; empty when it cannot be read.
QString GetProcessImagePath(int pid);

// The id of the first process whose program name equals name (case ignored, with or
// without ".exe"); -1 when none.
int FindProcessIdByName(const QString& name);
