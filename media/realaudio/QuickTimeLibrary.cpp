/*
 * Loads the two QuickTime libraries and looks up the sound converter's entry points in the second,
 * so a caller gets either a complete binding or null. Acquire hands out the current binding while
 * someone still holds it; otherwise it builds a new one and stores it only once every entry point
 * is found. The static slot is weak, so the callers' pointers alone decide how long the libraries
 * stay loaded.
 */
#include "media/realaudio/QuickTimeLibrary.h"

#include <mutex>

#include "platform/modules/VirtualModules.h"

using namespace fenwix::platform;

namespace {

std::mutex& BindingLock() {
  static std::mutex lock;
  return lock;
}

template <class T>
bool QtBind(TVirtualModule* m, T& entry, const char* name) {
  entry = reinterpret_cast<T>(GetModuleExport(m, name));
  return entry != nullptr;
}

}  // namespace

std::shared_ptr<TQuickTimeLibrary> TQuickTimeLibrary::Acquire(EFailed& failed, int& load_code) {
  const std::lock_guard guard(BindingLock());
  static std::weak_ptr<TQuickTimeLibrary> slot;
  failed = EFailed::None;
  load_code = 0;
  if (auto bound = slot.lock()) return bound;
  // Declared after the guard, so on an early return the destructor frees what was loaded while the
  // lock is still held.
  auto lib = std::make_shared<TQuickTimeLibrary>(TKey{});
  lib->FQts = LoadModule("Quicktime.qts", load_code);
  if (!lib->FQts) {
    failed = EFailed::Qts;
    return nullptr;
  }
  lib->FClient = LoadModule("qtmlclient.dll", load_code);
  TVirtualModule* m = lib->FClient;
  // Every entry point is required; a missing one releases both libraries again.
  const bool all = m && QtBind(m, lib->InitializeQTML, "InitializeQTML") &&
                   QtBind(m, lib->SoundConverterOpen, "SoundConverterOpen") &&
                   QtBind(m, lib->SoundConverterClose, "SoundConverterClose") &&
                   QtBind(m, lib->TerminateQTML, "TerminateQTML") &&
                   QtBind(m, lib->SoundConverterSetInfo, "SoundConverterSetInfo") &&
                   QtBind(m, lib->SoundConverterGetBufferSizes, "SoundConverterGetBufferSizes") &&
                   QtBind(m, lib->SoundConverterConvertBuffer, "SoundConverterConvertBuffer") &&
                   QtBind(m, lib->SoundConverterEndConversion, "SoundConverterEndConversion") &&
                   QtBind(m, lib->SoundConverterBeginConversion, "SoundConverterBeginConversion");
  if (!all) {
    failed = EFailed::Client;
    return nullptr;
  }
  slot = lib;
  return lib;
}

TQuickTimeLibrary::~TQuickTimeLibrary() {
  FreeModule(FClient);
  FreeModule(FQts);
}
