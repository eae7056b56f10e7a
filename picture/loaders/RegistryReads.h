#pragma once
// Single registry values with a default for a missing key or value, or one of another type.
// The key is opened read-only and never created.

#include <QString>

#include "platform/registry/RegistryStore.h"

QString ReadRegString(fenwix::platform::RegRoot root, const QString& key, const QString& name, const QString& def);
int32_t ReadRegInteger(fenwix::platform::RegRoot root, const QString& key, const QString& name, int32_t def);
