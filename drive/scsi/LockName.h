#pragma once
// The name under which a program holds drives: its file name and process id.

#include <string>

// "%s_%.6d" of the file name and pid, keeping only , - . 0-9 : ; A-Z _ a-z, at most
// 63 characters ("Tarvex.exe", 1234 gives "Tarvex.exe_001234").
std::string MakeLockName(const std::string& programFileName, int pid);
// This process's lock name.
std::string ProgramLockName();
