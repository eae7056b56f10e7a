// The run's steps as far as this build has them. A step that does not exist yet fails
// honestly: it logs why and the run ends with the failure status.

#include <QFileInfo>

#include "apps/engine/core/EngineRun.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"

namespace {

bool NotBuiltYet(const char* step) {
  AddToLog(LK_ERROR, QStringLiteral("%1 is not available in this version of the engine").arg(QLatin1String(step)));
  return false;
}

}  // namespace

bool TEngineRun::LoadProject() {
  FInputFilelistName = FCmdLine.GetSwitchParam(QStringLiteral("manager_fl"));
  if (FInputFilelistName.isEmpty()) FInputFilelistName = FCmdLine.GetSwitchParam(QStringLiteral("fl"));
  if (!FInputFilelistName.isEmpty() && QFileInfo(FInputFilelistName).isFile())
    return NotBuiltYet("Loading a project file list");
  AddToLog(LK_INFO, QStringLiteral("No filelist passed, switching to folder selection"));
  QString folder;
  if (!FWindow.AskFolder(folder)) return false;
  FInputFilelistName = folder;
  AddToLogFmt(LK_INFO, QStringLiteral("Folder selected : %s"), {folder});
  return true;
}

bool TEngineRun::ChooseDestination() { return NotBuiltYet("Choosing the destination"); }

bool TEngineRun::CheckProjectSize() { return NotBuiltYet("Checking the project size"); }

void TEngineRun::Completion() { FWindow.CloseWindow(); }

void TEngineRun::BufferStarted() {
  FStep = WRS_WRITE;
  FWindow.SetProgress(FBuffer->SectorIndexMin(), FBuffer->SectorIndexMax(), FBuffer->WriterPosition());
  AddToLog(LK_INFO, QStringLiteral("Start writing..."));
}
