// The run's steps that have no file of their own: the completion of a failed sequence
// and the buffer's start.

#include "apps/engine/core/EngineRun.h"
#include "foundation/log/Log.h"

void TEngineRun::Completion() { FWindow.CloseWindow(); }

void TEngineRun::BufferStarted() {
  FStep = WRS_WRITE;
  FWindow.SetProgress(FBuffer->SectorIndexMin(), FBuffer->SectorIndexMax(), FBuffer->WriterPosition());
  AddToLog(LK_INFO, QStringLiteral("Start writing..."));
}
