#pragma once
// Where the file system of a disc's last session starts, for a multisession import.

#include <cstdint>

class TAbstractDevice;

// The first track of the last session when that session is still open with data in it
// (the TOC lists closed sessions only, so it would name an earlier session or none);
// else the TOC's last session. -1 when neither can be read.
int64_t ImportSessionStart(TAbstractDevice* device);
