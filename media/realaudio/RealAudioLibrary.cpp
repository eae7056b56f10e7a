/*
 * Loads a codec library by file name and hands out one shared binding of its entry points. The map
 * holds weak pointers, so it finds a binding that is in use but does not keep its library loaded.
 * Once the last holder lets go, the next Acquire finds an expired slot and loads afresh.
 */
#include "media/realaudio/RealAudioLibrary.h"

#include <QString>
#include <map>
#include <mutex>

#include "platform/modules/VirtualModules.h"

using namespace fenwix::platform;

namespace {

std::mutex& BindingsLock() {
  static std::mutex lock;
  return lock;
}

std::map<QString, std::weak_ptr<TRealAudioLibrary>>& Bindings() {
  static std::map<QString, std::weak_ptr<TRealAudioLibrary>> bindings;
  return bindings;
}

template <class T>
void Bind(TVirtualModule* m, T& entry, const char* name) {
  entry = reinterpret_cast<T>(GetModuleExport(m, name));
}

}  // namespace

std::shared_ptr<TRealAudioLibrary> TRealAudioLibrary::Acquire(const std::string& file, int& load_code) {
  const std::lock_guard guard(BindingsLock());
  // The lower-case key makes "COOK3260.DLL" and "cook3260.dll" share a binding.
  std::weak_ptr<TRealAudioLibrary>& slot = Bindings()[QString::fromStdString(file).toLower()];
  if (auto bound = slot.lock()) {
    load_code = 0;
    return bound;
  }
  TVirtualModule* module = LoadModule(file, load_code);
  if (!module) return nullptr;
  auto lib = std::make_shared<TRealAudioLibrary>(TKey{}, file);
  lib->FModule = module;
  lib->FFolder = ModuleFolder(module);
  Bind(module, lib->RACloseCodec, "RACloseCodec");
  Bind(module, lib->RADecode, "RADecode");
  Bind(module, lib->RAFreeDecoder, "RAFreeDecoder");
  Bind(module, lib->RAOpenCodec, "RAOpenCodec");
  Bind(module, lib->RAOpenCodec2, "RAOpenCodec2");
  Bind(module, lib->RAInitDecoder, "RAInitDecoder");
  Bind(module, lib->RASetFlavor, "RASetFlavor");
  Bind(module, lib->SetDLLAccessPath, "SetDLLAccessPath");
  // Either open call will do, as the decoder uses whichever is there, and SetDLLAccessPath may be
  // missing because the decoder tests it before calling.
  if (!lib->RACloseCodec || !lib->RADecode || !lib->RAFreeDecoder || !lib->RAInitDecoder || !lib->RASetFlavor ||
      (!lib->RAOpenCodec2 && !lib->RAOpenCodec)) {
    load_code = 0;
    return nullptr;  // the binding's destructor releases the module
  }
  slot = lib;
  return lib;
}

TRealAudioLibrary::~TRealAudioLibrary() { FreeModule(FModule); }
