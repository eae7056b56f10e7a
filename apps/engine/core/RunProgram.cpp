#include "apps/engine/core/RunProgram.h"

#include <QProcess>

#include "foundation/system/CmdLine.h"

bool RunProgram(const QString& CommandLine) {
  QStringList argv = TCmdLine::SplitCommandText(CommandLine);
  if (argv.isEmpty()) return false;
  const QString program = argv.takeFirst();
  // startDetached answers once the program runs (or failed to); a started process
  // is left to itself, as the engine exits right after.
  return QProcess::startDetached(program, argv);
}
