#pragma once
// Leaves a note of a fatal signal in the open crash logs. While at least one crash
// log is registered, handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT append
// the signal and its exception record as log lines to each of them, then let the
// signal take its course as it would have without them (earlier handlers included).

// fd: a crash log opened for appending, in UTF-8. The handler's lines are in English
// whatever the file's choice of texts: nothing can be translated there.
void RegisterCrashLog(int fd);
void UnregisterCrashLog(int fd);
