#include "apps/engine/core/tests/ProjectMaker.h"

#include "apps/manager/project/FenwixProject.h"

void InstallTestProject(std::unique_ptr<TFenwixProject>& slot, const TFenwixSettings& settings, uint8_t kind,
                        bool keepOpen) {
  slot = std::make_unique<TFenwixProject>(settings);
  slot->SetProjectMode(kind);
  slot->MultisessionInfos().MultisessionDiscPolicy = keepOpen ? MDP_WriteButDontClose : MDP_WriteThenClose;
}
