#pragma once
// The work items of the user: the store, and the backend that fires them. Saving
// stores the item and arms it; deleting disarms it and removes it; each step's
// failure is reported and leaves what it could not change as it was.

#include <memory>

#include "platform/schedule/ScheduleBackend.h"
#include "platform/schedule/WorkItemStore.h"

namespace fenwix::platform::schedule {

class WorkItemService {
 public:
  WorkItemService(WorkItemStore store, std::unique_ptr<IScheduleBackend> backend);
  // systemd timers when the user manager answers and the home is the real one, else
  // the schedule loop run by schedulerProgram.
  static std::unique_ptr<IScheduleBackend> ChooseBackend(const QString& schedulerProgram,
                                                         const CommandRunner& run = RunCommand);

  const WorkItemStore& Store() const { return store_; }
  IScheduleBackend& Backend() { return *backend_; }

  bool Exists(const QString& id) const { return store_.Exists(id); }
  std::optional<WorkItem> Load(const QString& id, QString& error) const { return store_.Load(id, error); }
  bool Save(const WorkItem& item, QString& error);
  bool Delete(const QString& id, QString& error);
  bool RunNow(const QString& id, QString& error);
  // A run's end: its exit code is kept, and a one-date calendar re-armed. A run that did
  // its job (exit code 0) is the last run; one that failed keeps the last run as it was
  // and is kept as the last failure, with why.
  bool RecordRun(const QString& id, const QDateTime& when, int exitCode, const QString& failure, QString& error);

 private:
  WorkItemStore store_;
  std::unique_ptr<IScheduleBackend> backend_;
};

}  // namespace fenwix::platform::schedule
