#include "apps/engine/core/FormPoster.h"

#include <atomic>
#include <mutex>
#include <string>

#include "apps/launch/ProgramModule.h"
#include "foundation/log/Log.h"

namespace {

std::atomic<TFormPoster> gSetPoster{nullptr};

TFormPoster ModulePoster() {
  static std::once_flag once;
  static TFormPoster poster = nullptr;
  std::call_once(once, [] {
    std::string error;
    poster = reinterpret_cast<TFormPoster>(LoadModuleEntry(kTarvexWebModule, kTarvexWebEntry, error));
    if (!poster)
      AddToLog(LK_WARNING,
               QStringLiteral("Nothing can be sent over the network: %1").arg(QString::fromStdString(error)));
  });
  return poster;
}

}  // namespace

TFormPoster CurrentFormPoster() {
  const TFormPoster set = gSetPoster.load();
  return set ? set : ModulePoster();
}

void SetFormPoster(TFormPoster poster) { gSetPoster.store(poster); }
