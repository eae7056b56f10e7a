#pragma once
// A binding of one RealNetworks audio codec library: its entry points while it is
// loaded. Decoders share one binding per file name; the last one released frees the
// library. Bindings are taken and released under one lock, from any thread.

#include <memory>
#include <string>

#include "media/realaudio/RealAudioApi.h"

namespace fenwix::platform {
class TVirtualModule;
}

class TRealAudioLibrary {
 public:
  // The binding of file; null with load_code (0 when the library loaded but lacks a
  // required entry point) when it cannot be had.
  static std::shared_ptr<TRealAudioLibrary> Acquire(const std::string& file, int& load_code);
  class TKey {
    friend class TRealAudioLibrary;
    TKey() = default;
  };
  TRealAudioLibrary(TKey, std::string file) : FFile(std::move(file)) {}
  ~TRealAudioLibrary();
  TRealAudioLibrary(const TRealAudioLibrary&) = delete;
  TRealAudioLibrary& operator=(const TRealAudioLibrary&) = delete;

  const std::string& File() const { return FFile; }
  // The library's folder with a trailing delimiter.
  const std::string& Folder() const { return FFolder; }

  TRACloseCodec RACloseCodec = nullptr;
  TRADecode RADecode = nullptr;
  TRAFreeDecoder RAFreeDecoder = nullptr;
  TRAOpenCodec RAOpenCodec = nullptr;
  TRAOpenCodec2 RAOpenCodec2 = nullptr;
  TRAInitDecoder RAInitDecoder = nullptr;
  TRASetFlavor RASetFlavor = nullptr;
  TSetDLLAccessPath SetDLLAccessPath = nullptr;

 private:
  std::string FFile, FFolder;
  fenwix::platform::TVirtualModule* FModule = nullptr;
};
