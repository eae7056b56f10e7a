#include "audio/source/MediaStart.h"

#include "media/registry/AvRegistry.h"

bool StartMediaComponents() { return ApplyAvRegistrations(true, false); }
