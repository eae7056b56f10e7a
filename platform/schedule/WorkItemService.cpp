#include "platform/schedule/WorkItemService.h"

#include "platform/schedule/CalendarText.h"
#include "platform/schedule/ScheduleLoop.h"
#include "platform/schedule/SystemdTimerBackend.h"

namespace fenwix::platform::schedule {

WorkItemService::WorkItemService(WorkItemStore store, std::unique_ptr<IScheduleBackend> backend)
    : store_(std::move(store)), backend_(std::move(backend)) {}

std::unique_ptr<IScheduleBackend> WorkItemService::ChooseBackend(const QString& schedulerProgram,
                                                                 const CommandRunner& run) {
  // The user manager reads timers only from the real home and would start the
  // Scheduler without FENWIX_HOME: a private home keeps its schedule in its own loop.
  if (qEnvironmentVariableIsEmpty("FENWIX_HOME")) {
    auto systemd = std::make_unique<SystemdTimerBackend>(run);
    if (systemd->Running()) return systemd;
  }
  return std::make_unique<ScheduleLoopBackend>(schedulerProgram);
}

bool WorkItemService::Save(const WorkItem& item, QString& error) {
  QString ignored;
  const auto previous = store_.Load(item.id, ignored);
  if (!store_.Save(item, error)) return false;
  if (backend_->Install(item, error)) return true;
  // An item that cannot be armed is not kept: the store says what fires.
  if (previous)
    store_.Save(*previous, ignored);
  else
    store_.Remove(item.id, ignored);
  return false;
}

bool WorkItemService::Delete(const QString& id, QString& error) {
  return backend_->Uninstall(id, error) && store_.Remove(id, error);
}

bool WorkItemService::RunNow(const QString& id, QString& error) {
  const auto item = store_.Load(id, error);
  return item && backend_->RunNow(*item, error);
}

bool WorkItemService::RecordRun(const QString& id, const QDateTime& when, int exitCode, const QString& failure,
                                QString& error) {
  auto item = store_.Load(id, error);
  if (!item) return false;
  item->lastExitCode = exitCode;
  if (exitCode == 0) {
    item->lastRun = when;
    item->lastFailure = {};
    item->lastFailureText.clear();
  } else {
    item->lastFailure = when;
    item->lastFailureText = failure;
  }
  if (!store_.Save(*item, error)) return false;
  return !CalendarIsOneDate(item->trigger) || backend_->Install(*item, error);
}

}  // namespace fenwix::platform::schedule
