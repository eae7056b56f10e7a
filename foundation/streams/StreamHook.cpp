#include "foundation/streams/StreamHook.h"

std::shared_ptr<IStreamHook> NoStreamHook() { return nullptr; }

TStreamHookProvider StreamHookProvider() { return &NoStreamHook; }
