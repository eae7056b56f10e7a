#pragma once
// Where the writing engine keeps its main log and its crash log: the user's own
// application data, "Qel/Fenwix.log". Tarvex writes there and the Manager's "Open log"
// opens the same file, so both programs name one place.

#include <QString>

class TLogFile;

// The main log's full path.
QString MainLogFileName();
// Points the main and the crash log file at that folder.
void PlaceMainLog(TLogFile& main, TLogFile& crash);
