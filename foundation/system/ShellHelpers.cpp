#include "foundation/system/ShellHelpers.h"

#include "platform/system/Processes.h"

QString GetProcessImagePath(int pid) { return fenwix::platform::ProcessImagePath(pid); }

int FindProcessIdByName(const QString& name) {
  if (name.isEmpty()) return -1;
  // Whole names only: "Manager" must not find "FileManager".
  QString bare = name;
  if (bare.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) bare.chop(4);
  for (const auto& process : fenwix::platform::ListProcesses()) {
    if (process.name.compare(name, Qt::CaseInsensitive) == 0 || process.name.compare(bare, Qt::CaseInsensitive) == 0) {
      return process.pid;
    }
  }
  return -1;
}
