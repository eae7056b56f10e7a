#pragma once
// The stream-hook provider. The other firm's DVD library that could hand out a hook is
// not loaded: nothing in the suite asks for a hook, and loading a library by bare name
// would run whatever a search path holds. The provider is always NoStreamHook.

#include <memory>

#include "foundation/streams/StreamInterfaces.h"

using TStreamHookProvider = std::shared_ptr<IStreamHook> (*)();

// Hands out no hook.
std::shared_ptr<IStreamHook> NoStreamHook();
// The provider found at start.
TStreamHookProvider StreamHookProvider();
