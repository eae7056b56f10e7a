#pragma once
// Where the drive layer's diagnostic lines go: the debugger output of the process,
// here the standard error stream. Kept behind this one function so that the log can
// take these lines over.

#include <string>

void DriveDebugOutput(const std::string& text);
