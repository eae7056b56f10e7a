#pragma once
// Log lines of the libraries (the image tree's and the write engine's OnLog) printed
// on the terminal: informative lines on stdout, warnings and errors on stderr.

#include "foundation/log/LogEvents.h"

TLogAddFormatedEvent ConsoleLog();
