#pragma once
// Codec libraries that exist only on Windows are stood in for by modules of our own:
// a module is a file name with named exports (functions of this program), registered
// at start-up. Loading one never opens foreign code. Names are compared without regard
// to case and carry no folder.
//
// A module or a single export can be hidden, so that the callers' failure paths run:
// through SetHiddenModules, or the environment variable FENWIX_HIDDEN_MODULES read at
// the first load ("cook3260.dll;sipr3260.dll!RADecode": a module, or module!export).

#include <string>
#include <vector>

namespace fenwix::platform {

// The load code of a module that is not there (ERROR_MOD_NOT_FOUND).
constexpr int kModuleNotFound = 126;

struct TModuleExport {
  const char* name;
  void* address;
};

class TVirtualModule;

// A second registration of a file name replaces the exports.
void RegisterVirtualModule(const std::string& file, const std::vector<TModuleExport>& exports);
// The module with one more reference; null with load_code set when it is absent or hidden.
TVirtualModule* LoadModule(const std::string& file, int& load_code);
// Null when the module has no such export or it is hidden.
void* GetModuleExport(TVirtualModule* module, const char* name);
// Drops a reference; null does nothing.
void FreeModule(TVirtualModule* module);
// The folder a loaded module reports as its own, with a trailing "/".
std::string ModuleFolder(const TVirtualModule* module);
// The references held on a registered module (for tests).
int ModuleLoadCount(const std::string& file);
// Replaces the hidden modules and exports (the format of FENWIX_HIDDEN_MODULES).
void SetHiddenModules(const std::string& list);

}  // namespace fenwix::platform
