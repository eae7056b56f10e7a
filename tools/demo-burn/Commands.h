#pragma once
// The two jobs of fenwix-demo-burn. Each prints what it does and answers the exit
// code; failures raise (EQelError and its kinds) with the text to show.

#include <cstdint>

#include "tools/demo-burn/DemoOptions.h"

inline constexpr int64_t kSector = 2048;

// The folder as an ISO image file.
int RunIso(const TDemoOptions& options);
// The folder onto the blank disc in a drive.
int RunWrite(const TDemoOptions& options);
