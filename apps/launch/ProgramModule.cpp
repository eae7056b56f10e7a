#include "apps/launch/ProgramModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

void* LoadModuleEntry(const std::string& fileName, const char* entry, std::string& error) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "the program's own folder is unknown: " + ec.message();
    return nullptr;
  }
  const std::string path = (program.parent_path() / fileName).string();
  // RTLD_LOCAL: the module keeps its symbols to itself, whatever the program holds.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : path + " cannot be loaded";
    return nullptr;
  }
  void* symbol = dlsym(handle, entry);
  if (!symbol) {
    error = path + " has no entry point " + entry;
    return nullptr;
  }
  return symbol;
}

TProgramModuleMain LoadProgramModule(const std::string& fileName, const char* entry, std::string& error) {
  return reinterpret_cast<TProgramModuleMain>(LoadModuleEntry(fileName, entry, error));
}
