#pragma once
// A program's own shared module: a file in the program's folder (never looked up on a
// search path) exporting one entry point, loaded only when the program needs what it
// holds (its window, its network code), so that a run without it loads none of the
// libraries the module uses.

#include <string>

// The entry point of a window module: the program's main, handed the process's arguments.
using TProgramModuleMain = int (*)(int& argc, char** argv);

// Loads fileName from the folder of the running program and answers the address of its
// entry; nullptr with why in error when the module cannot be loaded or has no such entry.
// The module stays loaded until the process ends.
void* LoadModuleEntry(const std::string& fileName, const char* entry, std::string& error);

// The same for an entry point of the program-main kind.
TProgramModuleMain LoadProgramModule(const std::string& fileName, const char* entry, std::string& error);
