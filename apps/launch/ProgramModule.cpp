#include "apps/launch/ProgramModule.h"

#include <filesystem>
#include <system_error>

#include "platform/libraries/SharedLibrary.h"

void* LoadModuleEntry(const std::string& fileName, const char* entry, std::string& error) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "the program's own folder is unknown: " + ec.message();
    return nullptr;
  }
  const std::string path = (program.parent_path() / fileName).string();
  void* library = fenwix::platform::OpenSharedLibrary(path, error);
  if (!library) return nullptr;
  void* symbol = fenwix::platform::SharedLibraryEntry(library, entry, error);
  if (!symbol) error = path + " has " + error;
  return symbol;
}

TProgramModuleMain LoadProgramModule(const std::string& fileName, const char* entry, std::string& error) {
  return reinterpret_cast<TProgramModuleMain>(LoadModuleEntry(fileName, entry, error));
}
