/*
 * Sets up the log file and gives its path, both from the same folder and file name, so the file
 * that the main window opens is the one the log writes.
 */
#include "apps/scheduler/window/SchedulerLog.h"

#include "foundation/locale/BaseFolders.h"
#include "foundation/log/Log.h"
#include "foundation/log/LogFile.h"

namespace {
const QString kFolder = QStringLiteral("Qel");
const QString kFile = QStringLiteral("Scheduler.log");
}  // namespace

QString SchedulerLogFileName() { return SpecialPath(SP_APPDATA, kFolder, kFile); }

void ConfigureSchedulerLog(TCustomLog& log) {
  TLogFile& main = log.File(0);
  main.set_location(SP_APPDATA);
  main.set_path(kFolder);
  main.set_filename(kFile);
  main.set_max_line(5000);
  main.set_storage_style(LSS_APPEND_TOP);
}

void AddToSchedulerLog(const QString& error) { AddToLog(LK_ERROR, error); }
