#include "apps/scheduler/core/StartChoice.h"

#include <QDir>

#include "foundation/system/CmdLine.h"
#include "platform/schedule/ScheduleLoop.h"

namespace {

bool Is(const QString& arg, const char* name) {
  return arg.compare(QLatin1Char('/') + QLatin1String(name), Qt::CaseInsensitive) == 0 ||
         arg.compare(QLatin1Char('-') + QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

TStartChoice ChooseStart(const QStringList& args, const QString& programFolder) {
  for (const QString& a : args)
    if (a.compare(QStringLiteral("/m"), Qt::CaseInsensitive) == 0 ||
        a.compare(QStringLiteral("/sc"), Qt::CaseInsensitive) == 0)
      return {TStartAction::Obsolete, {}};
  if (args.size() == 1 && args.front() == QLatin1String(fenwix::platform::schedule::ScheduleLoopBackend::kDaemonSwitch))
    return {TStartAction::ScheduleLoop, {}};
  if (args.size() == 2 && Is(args[0], "runtask")) return {TStartAction::RunTask, args[1]};
  if (!args.isEmpty() && Is(args[0], "enumtasks"))
    return {TStartAction::EnumTasks,
            args.size() > 1 ? args[1] : QDir(programFolder).filePath(QStringLiteral("tasks.txt"))};
  if (TCmdLine(args).FindSwitch(QStringLiteral("co"))) return {TStartAction::EndAfterActivation, {}};
  return {TStartAction::ShowList, {}};
}
