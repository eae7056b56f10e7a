#pragma once
// A library loader for tests: the system's dlopen, except for the libraries it is told
// are missing; counts what it opened.

#include <dlfcn.h>

#include <map>
#include <set>
#include <string>

#include "media/ff/AvLibraries.h"

class TFakeAvLoader : public IAvLibraryLoader {
 public:
  explicit TFakeAvLoader(std::set<std::string> missing = {}) : missing_(std::move(missing)) {}
  void* Open(const char* soname, std::string& error) override {
    ++(*opened)[soname];
    if (missing_.count(soname)) {
      error = std::string(soname) + ": cannot open shared object file: No such file or directory";
      return nullptr;
    }
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  }
  void* Symbol(void* handle, const char* name) override { return dlsym(handle, name); }

  // Shared with the test, which keeps reading it after the façade took the loader.
  std::shared_ptr<std::map<std::string, int>> opened = std::make_shared<std::map<std::string, int>>();

 private:
  std::set<std::string> missing_;
};

// Puts the system's loader back at the end of a test.
struct TRestoreAvLoader {
  ~TRestoreAvLoader() { SetAvLibraryLoader(nullptr); }
};
