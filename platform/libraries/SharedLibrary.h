#pragma once
// Shared libraries opened while the program runs, the first time a feature needs one:
// a run that never uses the feature does not load the library, and a program whose
// library is missing still starts. A library once opened stays open until the process
// ends; its symbols bind nothing outside it.

#include <string>

namespace fenwix::platform {

// Opens file: a name the dynamic loader looks up ("libasound.so.2") or a path. Null
// with why in error.
void* OpenSharedLibrary(const std::string& file, std::string& error);

// The address of name in library; null with why in error.
void* SharedLibraryEntry(void* library, const char* name, std::string& error);

// Sets entry to name's address in library, typed as the entry is; false with why in
// error.
template <class Function>
bool BindSharedLibraryEntry(void* library, Function*& entry, const char* name, std::string& error) {
  entry = reinterpret_cast<Function*>(SharedLibraryEntry(library, name, error));
  return entry != nullptr;
}

}  // namespace fenwix::platform
