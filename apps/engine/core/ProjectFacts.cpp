#include "apps/engine/core/ProjectFacts.h"

#include "apps/manager/project/FenwixProject.h"

namespace {
TMultisessionDiscPolicy Policy(TFenwixProject* p) {
  return p ? p->MultisessionInfos().MultisessionDiscPolicy : MDP_Ask;
}
}  // namespace

int ProjectWriteSectorSize(TFenwixProject* Project) { return Project ? Project->WriteSectorSize() : 2048; }

bool ProjectKeepsDiscOpen(TFenwixProject* Project) {
  const TMultisessionDiscPolicy p = Policy(Project);
  return p == MDP_EraseThenWriteButDontClose || p == MDP_WriteButDontClose;
}

bool ProjectClosesDisc(TFenwixProject* Project) {
  const TMultisessionDiscPolicy p = Policy(Project);
  return p == MDP_EraseThenWriteThenClose || p == MDP_WriteThenClose;
}

bool ProjectSkipsImport(TFenwixProject* Project) { return Policy(Project) == MDP_EjectDisc; }

QString ProjectIsoFile(TFenwixProject* Project) {
  return Project ? Project->ISOImageInfos().OriginalFile() : QString();
}
