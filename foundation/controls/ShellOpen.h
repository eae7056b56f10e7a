#pragma once
// Opening documents and folders with the desktop's handler, never through a shell
// command line. GUI side: only the programs with a window link it.

#include <QString>

// Opens document (a file, folder or URL) with its handler; false for an empty text or
// when no handler took it.
bool ShellOpen(const QString& document);
// Shows path in the file manager.
bool OpenInExplorer(const QString& path);
