#pragma once
// Log lines of the libraries (the image tree's and the write engine's OnLog) printed
// on the terminal: informative lines on stdout, warnings and errors on stderr; and the
// image tree's scan problems.

#include "foundation/log/LogEvents.h"
#include "image/tree/TreeTypes.h"

TLogAddFormatedEvent ConsoleLog();
// What a scan left out, one line each on stderr.
TScanProblemEvent ConsoleScanProblems();
