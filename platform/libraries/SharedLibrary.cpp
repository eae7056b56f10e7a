/*
 * Wraps dlopen and dlsym so that a failure comes back as null with a reason in error.
 */
#include "platform/libraries/SharedLibrary.h"

#include <dlfcn.h>

namespace fenwix::platform {

void* OpenSharedLibrary(const std::string& file, std::string& error) {
  // RTLD_NOW resolves undefined symbols here, so a missing one fails the open, not a later call.
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    error = why ? why : file + " cannot be loaded";
  }
  return library;
}

void* SharedLibraryEntry(void* library, const char* name, std::string& error) {
  void* entry = library ? ::dlsym(library, name) : nullptr;
  if (!entry) error = std::string("no entry point ") + name;
  return entry;
}

}  // namespace fenwix::platform
