#include "platform/schedule/SystemdTimerBackend.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include "platform/schedule/CalendarText.h"
#include "platform/schedule/SystemdQuoting.h"

namespace fenwix::platform::schedule {

namespace {

constexpr int kCommandMs = 30000;

QString DefaultUnitFolder() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/systemd/user");
}

bool WriteUnit(const QString& path, const QString& text, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    error = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace

CommandResult RunCommand(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  if (!p.waitForStarted(kCommandMs)) return {-1, p.errorString()};
  if (!p.waitForFinished(kCommandMs)) {
    p.kill();
    p.waitForFinished();
    return {-1, QStringLiteral("\"%1\" did not end").arg(program)};
  }
  const QString out = QString::fromLocal8Bit(p.readAll());
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out};
}

SystemdTimerBackend::SystemdTimerBackend(CommandRunner run)
    : SystemdTimerBackend(DefaultUnitFolder(), std::move(run)) {}

SystemdTimerBackend::SystemdTimerBackend(QString unitFolder, CommandRunner run)
    : folder_(std::move(unitFolder)), run_(std::move(run)) {}

bool SystemdTimerBackend::Systemctl(const QStringList& arguments, QString& error) {
  const CommandResult r = run_(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
  if (r.exitCode == 0) return true;
  error = QStringLiteral("systemctl --user %1 failed: %2").arg(arguments.join(QLatin1Char(' ')), r.output.trimmed());
  return false;
}

bool SystemdTimerBackend::Running() {
  // "degraded" is a running manager with a failed unit somewhere: timers still fire.
  const CommandResult r =
      run_(QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("is-system-running")});
  const QString state = r.output.trimmed();
  return state == u"running" || state == u"degraded" || state == u"starting";
}

bool SystemdTimerBackend::Enable(QString& error) {
  if (Running()) return true;
  error = QStringLiteral("the systemd user manager is not running");
  return false;
}

QString SystemdTimerBackend::ServiceText(const WorkItem& item) {
  return QStringLiteral(
             "[Unit]\nDescription=Dravolt backup task %1\n\n"
             "[Service]\nType=oneshot\nEnvironment=QT_QPA_PLATFORM=offscreen\nExecStart=%2\n")
      .arg(item.id, SystemdCommandLine(item.application, item.arguments));
}

QString SystemdTimerBackend::TimerText(const WorkItem& item, const QDateTime& now) {
  const QString calendar = OnCalendarText(item.trigger, now);
  if (calendar.isEmpty()) return {};
  return QStringLiteral(
             "[Unit]\nDescription=Dravolt backup task %1\n\n"
             "[Timer]\nOnCalendar=%2\nPersistent=false\n\n"
             "[Install]\nWantedBy=timers.target\n")
      .arg(item.id, calendar);
}

bool SystemdTimerBackend::Install(const WorkItem& item, QString& error) {
  if (!IsTaskId(item.id)) {
    error = QStringLiteral("\"%1\" is not a task id").arg(item.id);
    return false;
  }
  if (!QDir().mkpath(folder_)) {
    error = QStringLiteral("cannot create \"%1\"").arg(folder_);
    return false;
  }
  if (SystemdCommandLine(item.application, item.arguments).isEmpty()) {
    error = QStringLiteral("systemd cannot start a program from the path \"%1\"").arg(item.application);
    return false;
  }
  const QString base = folder_ + QLatin1Char('/') + UnitName(item.id);
  const QString timer = TimerText(item, QDateTime::currentDateTime());
  if (!WriteUnit(base + ".service", ServiceText(item), error)) return false;
  // A trigger without further runs keeps no timer; the service stays for "Backup Now".
  if (timer.isEmpty())
    QFile::remove(base + ".timer");
  else if (!WriteUnit(base + ".timer", timer, error))
    return false;
  if (!Systemctl({QStringLiteral("daemon-reload")}, error)) return false;
  const QString timerUnit = UnitName(item.id) + ".timer";
  if (item.Disabled() || timer.isEmpty()) {
    QString ignored;  // a timer never enabled cannot be disabled: nothing is lost
    Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timerUnit}, ignored);
    return true;
  }
  return Systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timerUnit}, error);
}

bool SystemdTimerBackend::Uninstall(const QString& id, QString& error) {
  if (!IsTaskId(id)) {
    error = QStringLiteral("\"%1\" is not a task id").arg(id);
    return false;
  }
  const QString base = folder_ + QLatin1Char('/') + UnitName(id);
  QString ignored;
  if (QFile::exists(base + ".timer"))
    Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), UnitName(id) + ".timer"}, ignored);
  for (const char* suffix : {".timer", ".service"}) {
    if (QFile::exists(base + suffix) && !QFile::remove(base + suffix)) {
      error = QStringLiteral("cannot delete \"%1\"").arg(base + suffix);
      return false;
    }
  }
  return Systemctl({QStringLiteral("daemon-reload")}, error);
}

bool SystemdTimerBackend::RunNow(const WorkItem& item, QString& error) {
  return Systemctl({QStringLiteral("start"), QStringLiteral("--no-block"), UnitName(item.id) + ".service"}, error);
}

}  // namespace fenwix::platform::schedule
