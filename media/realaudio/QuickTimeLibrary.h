#pragma once
// The binding of QuickTime's sound converter: "Quicktime.qts" and "qtmlclient.dll" and
// the converter's entry points while they are loaded. Decoders share the one binding;
// the last one released frees both libraries. Taken and released under one lock.

#include <memory>

#include "media/realaudio/QuickTimeApi.h"

namespace fenwix::platform {
class TVirtualModule;
}

class TQuickTimeLibrary {
 public:
  enum class EFailed { None, Qts, Client };
  // The binding; null with what failed and the load code (0: an entry point is missing).
  static std::shared_ptr<TQuickTimeLibrary> Acquire(EFailed& failed, int& load_code);
  class TKey {
    friend class TQuickTimeLibrary;
    TKey() = default;
  };
  explicit TQuickTimeLibrary(TKey) {}
  ~TQuickTimeLibrary();
  TQuickTimeLibrary(const TQuickTimeLibrary&) = delete;
  TQuickTimeLibrary& operator=(const TQuickTimeLibrary&) = delete;

  TInitializeQTML InitializeQTML = nullptr;
  TSoundConverterOpen SoundConverterOpen = nullptr;
  TSoundConverterClose SoundConverterClose = nullptr;
  TTerminateQTML TerminateQTML = nullptr;
  TSoundConverterSetInfo SoundConverterSetInfo = nullptr;
  TSoundConverterGetBufferSizes SoundConverterGetBufferSizes = nullptr;
  TSoundConverterConvertBuffer SoundConverterConvertBuffer = nullptr;
  TSoundConverterEndConversion SoundConverterEndConversion = nullptr;
  TSoundConverterBeginConversion SoundConverterBeginConversion = nullptr;

 private:
  fenwix::platform::TVirtualModule* FQts = nullptr;
  fenwix::platform::TVirtualModule* FClient = nullptr;
};
