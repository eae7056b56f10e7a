// The Scheduler: the task list, or one start's work without a window ("/runtask",
// "/enumtasks", the schedule loop). Those log instead of showing boxes, need no screen
// (a core application only) and end with an exit code that says how they went.

#include <QApplication>
#include <QTimer>
#include <memory>

#include "apps/scheduler/core/SchedulerMain.h"
#include "apps/scheduler/core/StartChoice.h"
#include "apps/scheduler/core/WriterSource.h"
#include "apps/scheduler/window/FrmMain.h"
#include "apps/scheduler/window/SchedulerLog.h"
#include "apps/startup/ProgramArguments.h"
#include "foundation/locale/BaseFolders.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/log/Log.h"
#include "platform/schedule/ScheduleLoop.h"

using namespace fenwix::platform::schedule;

namespace {

// The time between two looks at the items, half a minute. The deletion of the last item can take
// that long to end the loop.
constexpr int kLoopLookMs = 30000;

TProgramArguments Arguments() {
  return {QStringLiteral("Scheduler"),
          {QStringLiteral("runtask"), QStringLiteral("enumtasks"), QStringLiteral("m"), QStringLiteral("sc"),
           QStringLiteral("co"), QStringLiteral("schedule-daemon")},
          {QStringLiteral("runtask"), QStringLiteral("enumtasks")},
          false,
          QStringLiteral("no argument (the task list), /runtask TASKFILE, /enumtasks [FILE], --schedule-daemon, co")};
}

// The loop has work while items exist: once the last one is deleted it ends, and
// log-in no longer starts it (a new task starts it again).
bool NothingScheduled(const WorkItemStore& store, const QString& program) {
  if (!store.Ids().empty()) return false;
  AddToLog(LK_INFO, QStringLiteral("No task is scheduled: the schedule loop ends"));
  ScheduleLoopBackend(program).Disable();
  return true;
}

int RunScheduleLoop(QCoreApplication& app, const QString& program) {
  // Held in a local until this function returns, so it covers the whole run of the loop. A second
  // loop gets no guard and ends with 0, as this is not a failure.
  const auto guard = TakeLoopGuard();
  if (!guard) {
    AddToLog(LK_INFO, QStringLiteral("The schedule loop runs already"));
    return 0;
  }
  const WorkItemStore store;
  // Asked before the timer starts, so a loop without work ends at once and not after the first
  // half minute.
  if (NothingScheduled(store, program)) return 0;
  ScheduleLoop loop(store, StartItemDetached, QDateTime::currentDateTime());
  QTimer timer;
  // Capturing by reference holds because app.exec() runs inside this function, while store and
  // loop still exist. The store is asked again each time, since the last item may have gone in the
  // meantime.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (NothingScheduled(store, program))
      app.quit();
    else
      loop.Tick(QDateTime::currentDateTime());
  });
  timer.start(kLoopLookMs);
  return app.exec();
}

int ShowTaskList(QApplication& app, const TStartChoice& choice, const QString& program) {
  // The service and the writers are declared before the form, which gets them by reference, so
  // they are destroyed after it.
  WorkItemService service(WorkItemStore(), WorkItemService::ChooseBackend(program));
  TAspiWriterSource writers;
  TFrmMain form(service, writers, program);
  form.show();
  // Runs once the event loop has started, so anything Activate shows has a visible window behind
  // it. Closing the form, the last window, ends app.exec(); that happens when Activate returns
  // false or when the start was for activation alone.
  QTimer::singleShot(0, &form, [&] {
    if (!form.Main().Activate() || choice.Action == TStartAction::EndAfterActivation) form.close();
  });
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const TProgramArguments arguments = Arguments();
  const QStringList args = ProcessArguments(argc, argv);
  if (!arguments.Accept(args)) return kRefusedStart;
  // The choice is made before any application object exists, because it decides which kind is
  // created.
  const TStartChoice choice = ChooseStart(args, ProgramFolder());
  // EndAfterActivation counts as windowed too: it goes through the same form and closes it
  // afterwards.
  const bool windowed = choice.Action == TStartAction::ShowList || choice.Action == TStartAction::EndAfterActivation;
  if (windowed && !ScreenAvailable())
    return arguments.RefuseWithoutScreen(QStringLiteral("show the tasks to schedule"),
                                         QStringLiteral("/runtask and /enumtasks run without one."));
  const std::unique_ptr<QCoreApplication> app =
      windowed ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  TCustomLog log;
  // The log is configured and started before the switch, so that each kind of start can write to
  // it.
  ConfigureSchedulerLog(log);
  log.Start();
  // Owns the localiser and is declared after app, so both are gone before the application object
  // is destroyed.
  QObject context;
  // Translations only from the program's own folder, never the current one.
  auto* localiser = new TLocaliser(&context);
  localiser->folder_name = QStringLiteral("lang");
  localiser->folder_origin = SP_EXELOCATION;
  localiser->file_prefix = QStringLiteral("Scheduler_");
  localiser->reg_key = QStringLiteral("\\Software\\Qel\\Dravolt");
  // Called after the fields are filled and before any window is built, because the windows take
  // their texts from LocaliseText while they are being constructed.
  localiser->Loaded();
  const QString program = QCoreApplication::applicationFilePath();
  switch (choice.Action) {
    case TStartAction::Obsolete: AddToLog(LK_INFO, QStringLiteral("Obsolete parameter, terminating.")); return 0;
    case TStartAction::ScheduleLoop: return RunScheduleLoop(*app, program);
    case TStartAction::EnumTasks: return EnumTasksStart(choice.File, WorkItemStore());
    case TStartAction::RunTask: {
      WorkItemService service(WorkItemStore(), WorkItemService::ChooseBackend(program));
      TAspiWriterSource writers;
      return RunTaskStart(choice.File, service, writers);
    }
    case TStartAction::ShowList:
    case TStartAction::EndAfterActivation: break;
  }
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Dravolt"));
  // Only the two windowed actions get past the switch, and for them app was created as a
  // QApplication, so the cast holds. A new action that leaves the switch with break must be added
  // to windowed as well.
  return ShowTaskList(static_cast<QApplication&>(*app), choice, program);
}
