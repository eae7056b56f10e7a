#pragma once
// Work items fired by systemd user units: "qel-dravolt-<id>.service" (oneshot, the
// item's program and arguments, without a screen) and its ".timer" (the calendar),
// managed with "systemctl --user".

#include "platform/schedule/ScheduleBackend.h"

namespace fenwix::platform::schedule {

class SystemdTimerBackend : public IScheduleBackend {
 public:
  // The unit folder: $XDG_CONFIG_HOME/systemd/user (~/.config when unset).
  explicit SystemdTimerBackend(CommandRunner run = RunCommand);
  SystemdTimerBackend(QString unitFolder, CommandRunner run);

  QString Name() const override { return QStringLiteral("systemd"); }
  bool Running() override;
  bool Enable(QString& error) override;
  bool Install(const WorkItem& item, QString& error) override;
  bool Uninstall(const QString& id, QString& error) override;
  bool RunNow(const WorkItem& item, QString& error) override;

  static QString UnitName(const QString& id) { return QStringLiteral("qel-dravolt-") + id; }
  // The unit texts.
  static QString ServiceText(const WorkItem& item);
  // Empty when the item never runs again.
  static QString TimerText(const WorkItem& item, const QDateTime& now);
  const QString& UnitFolder() const { return folder_; }

 private:
  bool Systemctl(const QStringList& arguments, QString& error);
  QString folder_;
  CommandRunner run_;
};

}  // namespace fenwix::platform::schedule
