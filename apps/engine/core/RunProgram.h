#pragma once
// Starts a follow-up program from a command line the caller gave (a Windows-style
// text: blanks separate, double quotes group). It is split into a program and its
// arguments and started directly, never through a shell, so nothing in the text is
// interpreted. True when the program was started.

#include <QString>

bool RunProgram(const QString& CommandLine);
