/*
 * Keeps the loaded optional providers as one atomic bit mask for the whole process; until
 * GetAvailableScalerProviders has set a provider's bit, IsScalerAvailable is true just for the own
 * scalers.
 */
#include "picture/scale/ScalerProviders.h"

#include <atomic>

#include "media/ff/AvLibraries.h"

namespace {
std::atomic<TScalerProviders> gLoaded{0};
}

TScalerProviders GetAvailableScalerProviders() {
  if (LoadAvLibraries(true) && ScalerLoaded()) gLoaded |= ProviderBit(SCALER_PROVIDER_SWS);
  return gLoaded.load();
}

TScalerProviders FreeScalerProviders() { return gLoaded.exchange(0); }

bool IsScalerAvailable(EScaler scaler) {
  if (scaler >= SCALER_COUNT) return false;
  const EScalerProvider p = ScalerTable[scaler].provider;
  return p == SCALER_PROVIDER_QEL || (gLoaded.load() & ProviderBit(p)) != 0;
}
