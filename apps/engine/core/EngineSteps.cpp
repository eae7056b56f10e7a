// The run's steps as far as this build has them. A step that does not exist yet fails
// honestly: it logs why and the run ends with the failure status.

#include "apps/engine/core/EngineRun.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"

namespace {

bool NotBuiltYet(const char* step) {
  AddToLog(LK_ERROR, QStringLiteral("%1 is not available in this version of the engine").arg(QLatin1String(step)));
  return false;
}

}  // namespace

bool TEngineRun::ProcessProject() { return NotBuiltYet("Preparing the image"); }

void TEngineRun::Completion() { FWindow.CloseWindow(); }

void TEngineRun::BufferStarted() { FStep = WRS_WRITE; }

void TEngineRun::BufferStopped(bool) { Completion(); }
