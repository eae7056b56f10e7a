#include "apps/engine/core/tests/ProjectMaker.h"

#include "apps/manager/project/FenwixProject.h"

TProjectPtr MakeTestProject(const TFenwixSettings& settings, uint8_t kind, bool keepOpen) {
  TProjectPtr project(std::make_unique<TFenwixProject>(settings).release());
  project->FProjectMode = kind;
  project->MultisessionInfos().MultisessionDiscPolicy = keepOpen ? MDP_WriteButDontClose : MDP_WriteThenClose;
  return project;
}
