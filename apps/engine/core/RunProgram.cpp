#include "apps/engine/core/RunProgram.h"

#include <QProcess>

#include "foundation/system/CmdLine.h"

bool RunProgram(const QString& CommandLine, int Milliseconds, bool Shown, TProcessInformation* Info) {
  (void)Milliseconds, (void)Shown;
  if (Info) *Info = {};
  QStringList argv = TCmdLine::SplitCommandText(CommandLine);
  if (argv.isEmpty()) return false;
  const QString program = argv.takeFirst();
  // startDetached answers once the program runs (or failed to); a started process
  // is left to itself, as the engine exits right after.
  qint64 pid = 0;
  if (!QProcess::startDetached(program, argv, QString(), &pid)) return false;
  if (Info) Info->ProcessId = pid;
  return true;
}
