// The Scheduler: the task list, or one start's work without a window ("/runtask",
// "/enumtasks", the schedule loop). Those log instead of showing boxes and end with
// an exit code that says how they went.

#include <QApplication>
#include <QTimer>

#include "apps/scheduler/core/SchedulerMain.h"
#include "apps/scheduler/core/StartChoice.h"
#include "apps/scheduler/core/WriterSource.h"
#include "apps/scheduler/window/FrmMain.h"
#include "apps/scheduler/window/SchedulerLog.h"
#include "foundation/locale/Localiser.h"
#include "foundation/locale/SpecialPath.h"
#include "foundation/log/Log.h"
#include "platform/schedule/ScheduleLoop.h"

using namespace fenwix::platform::schedule;

namespace {

constexpr int kLoopLookMs = 30000;

int RunScheduleLoop(QApplication& app) {
  const auto guard = TakeLoopGuard();
  if (!guard) {
    AddToLog(LK_INFO, QStringLiteral("The schedule loop runs already"));
    return 0;
  }
  const WorkItemStore store;
  ScheduleLoop loop(store, StartItemDetached, QDateTime::currentDateTime());
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&loop] { loop.Tick(QDateTime::currentDateTime()); });
  timer.start(kLoopLookMs);
  return app.exec();
}

int ShowTaskList(QApplication& app, const TStartChoice& choice, const QString& program) {
  WorkItemService service(WorkItemStore(), WorkItemService::ChooseBackend(program));
  TAspiWriterSource writers;
  TFrmMain form(service, writers, program);
  form.show();
  QTimer::singleShot(0, &form, [&] {
    if (!form.Main().Activate() || choice.Action == TStartAction::EndAfterActivation) form.close();
  });
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationDisplayName(QStringLiteral("Dravolt"));
  TCustomLog log;
  ConfigureSchedulerLog(log);
  log.Start();
  QObject context;
  // Translations only from the program's own folder, never the current one.
  auto* localiser = new TLocaliser(&context);
  localiser->folder_name = QStringLiteral("lang");
  localiser->folder_origin = SP_EXELOCATION;
  localiser->file_prefix = QStringLiteral("Scheduler_");
  localiser->reg_key = QStringLiteral("\\Software\\Qel\\Dravolt");
  localiser->Loaded();
  const QString program = QCoreApplication::applicationFilePath();
  const TStartChoice choice = ChooseStart(app.arguments().mid(1), ProgramFolder());
  switch (choice.Action) {
    case TStartAction::Obsolete: AddToLog(LK_INFO, QStringLiteral("Obsolete parameter, terminating.")); return 0;
    case TStartAction::ScheduleLoop: return RunScheduleLoop(app);
    case TStartAction::EnumTasks: return EnumTasksStart(choice.File, WorkItemStore());
    case TStartAction::RunTask: {
      WorkItemService service(WorkItemStore(), WorkItemService::ChooseBackend(program));
      TAspiWriterSource writers;
      return RunTaskStart(choice.File, service, writers);
    }
    case TStartAction::ShowList:
    case TStartAction::EndAfterActivation: break;
  }
  return ShowTaskList(app, choice, program);
}
