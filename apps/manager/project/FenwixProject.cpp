#include "apps/manager/project/FenwixProject.h"

#include "foundation/settings/FenwixSettings.h"

char TFenwixProject::DefaultWriter() {
  if (FDefaultWriter != 0 || FProjectMode > PROJECT_KIND_BURNISO) return FDefaultWriter;
  const bool audioWriter = FProjectMode >= PROJECT_KIND_AUDIOCD && FProjectMode <= PROJECT_KIND_AUDIOMP3;
  FDefaultWriter = audioWriter ? FSettings.Wd_DefaultAudioWriter() : FSettings.Wd_DefaultDataWriter();
  return FDefaultWriter;
}
