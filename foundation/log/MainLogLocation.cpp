/*
 * Builds the main log's path and places the main and crash log files from the same folder and name
 * constants, so the reported path follows the placed file.
 */
#include "foundation/log/MainLogLocation.h"

#include "foundation/locale/BaseFolders.h"
#include "foundation/log/LogFile.h"

namespace {

const QString kFolder = QStringLiteral("Qel");
const QString kMainLog = QStringLiteral("Fenwix.log");

}  // namespace

QString MainLogFileName() { return SpecialPath(SP_APPDATA, kFolder, kMainLog); }

void PlaceMainLog(TLogFile& main, TLogFile& crash) {
  main.set_location(SP_APPDATA);
  main.set_path(kFolder);
  main.set_filename(kMainLog);
  crash.set_location(SP_APPDATA);
  crash.set_path(kFolder);
  crash.set_filename(QStringLiteral("Kestory_Crash.log"));
}
