#include "drive/scsi/DebugOutput.h"

#include <cstdio>

void DriveDebugOutput(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
