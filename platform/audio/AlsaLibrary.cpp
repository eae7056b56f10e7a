/*
 * Loads libasound once per process and hands out its entry points as a table. The first
 * AlsaLibrary call runs Bind under the lock, and its outcome, good or bad, is kept for later
 * calls. AlsaLoadError reads the stored message under the same lock.
 */
#include "platform/audio/AlsaLibrary.h"

#include <mutex>

#include "platform/libraries/SharedLibrary.h"

namespace {

struct TAlsaLoad {
  std::mutex lock;
  bool tried = false;
  bool loaded = false;
  TAlsaEntries entries;
  std::string error;
};

TAlsaLoad& Load() {
  static TAlsaLoad load;
  return load;
}

void Bind(TAlsaLoad& load) {
  void* library = fenwix::platform::OpenSharedLibrary("libasound.so.2", load.error);
  if (!library) return;
  TAlsaEntries entries;
  bool bound = true;
#define FENWIX_ALSA_BIND(name) \
  bound = bound && fenwix::platform::BindSharedLibraryEntry(library, entries.name, #name, load.error);
  FENWIX_ALSA_ENTRIES(FENWIX_ALSA_BIND)
#undef FENWIX_ALSA_BIND
  if (!bound) {
    load.error = "libasound.so.2 has " + load.error;
    return;
  }
  // Published only when complete, so no caller gets a table with null entries.
  load.entries = entries;
  load.loaded = true;
}

}  // namespace

const TAlsaEntries* AlsaLibrary() {
  TAlsaLoad& load = Load();
  const std::lock_guard guard(load.lock);
  if (!load.tried) {
    load.tried = true;
    Bind(load);
  }
  return load.loaded ? &load.entries : nullptr;
}

std::string AlsaLoadError() {
  TAlsaLoad& load = Load();
  const std::lock_guard guard(load.lock);
  return load.error;
}
