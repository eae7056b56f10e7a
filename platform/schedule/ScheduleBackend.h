#pragma once
// What fires the stored work items: systemd user timers where a user manager runs,
// else the Scheduler's own schedule loop. "Enabling the service" makes the backend
// fire from now on, and at every log-in.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/schedule/WorkItem.h"

namespace fenwix::platform::schedule {

struct CommandResult {
  int exitCode = -1;  // -1: could not be started or did not end
  QString output;
};
// Runs a program with an argument vector, never through a shell.
using CommandRunner = std::function<CommandResult(const QString& program, const QStringList& arguments)>;
CommandResult RunCommand(const QString& program, const QStringList& arguments);

class IScheduleBackend {
 public:
  virtual ~IScheduleBackend() = default;
  virtual QString Name() const = 0;
  // Whether items are fired now ("the service runs").
  virtual bool Running() = 0;
  // Starts firing, now and at every log-in.
  virtual bool Enable(QString& error) = 0;
  // Arms (or, for a disabled item, disarms) the item's next runs.
  virtual bool Install(const WorkItem& item, QString& error) = 0;
  virtual bool Uninstall(const QString& id, QString& error) = 0;
  // Starts the item's program now, as its schedule would.
  virtual bool RunNow(const WorkItem& item, QString& error) = 0;
};

}  // namespace fenwix::platform::schedule
