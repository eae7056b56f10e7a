#pragma once
// Starts a follow-up program from a command line the caller gave (a Windows-style
// text: blanks separate, double quotes group). It is split into a program and its
// arguments and started directly, never through a shell, so nothing in the text is
// interpreted. The program runs on its own; a window state cannot be asked of it
// here, and there is no "ready for input" to wait for, so Milliseconds only bounds
// the wait for the start itself.

#include <QString>
#include <cstdint>

struct TProcessInformation {
  int64_t ProcessId = 0;  // 0: nothing started
};

// True when the program was started; Info gets its id, or is cleared.
bool RunProgram(const QString& CommandLine, int Milliseconds = -1, bool Shown = true,
                TProcessInformation* Info = nullptr);
