// The run's steps that have no file of their own: the completion of a failed sequence
// and the buffer's start.

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/Etr.h"
#include "foundation/log/Log.h"

void TEngineRun::Completion() { FWindow.CloseWindow(); }

void TEngineRun::BufferStarted() {
  FDisplay.SetProgress(FBuffer->SectorIndexMin(), FBuffer->SectorIndexMax(), FBuffer->WriterPosition());
  TimeEstim->SetMin(FBuffer->SectorIndexMin());
  TimeEstim->SetMax(FBuffer->SectorIndexMax());
  FStep = WRS_WRITE;
  SetState(TRunState::Writing);
  TimeEstim->Start();
  AddToLog(LK_INFO, QStringLiteral("Start writing..."));
}
