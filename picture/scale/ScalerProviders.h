#pragma once
// Which optional scaler providers the process has. swscale comes from the FFmpeg façade;
// qelscaler has no library on this platform, so its scalers always fall back.

#include "picture/scale/ScalerTable.h"

#include <cstdint>

using TScalerProviders = uint8_t;  // bit (1 << EScalerProvider) per provider
constexpr TScalerProviders ProviderBit(EScalerProvider p) { return TScalerProviders(1u << p); }

// Loads the optional providers; the set of those that loaded (never the own provider).
TScalerProviders GetAvailableScalerProviders();
// Forgets them; the set that was loaded until then.
TScalerProviders FreeScalerProviders();
bool IsScalerAvailable(EScaler scaler);
