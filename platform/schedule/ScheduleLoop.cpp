#include "platform/schedule/ScheduleLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include "platform/ipc/NamedMutex.h"
#include "platform/system/ShellFolders.h"

namespace fenwix::platform::schedule {

namespace {

const QString kLoopMutex = QStringLiteral("Dravolt_ScheduleLoop");

// A desktop entry's Exec= word: quoted, with the characters the entry format
// reserves inside quotes escaped, and "%" doubled (field codes).
QString DesktopExecWord(const QString& word) {
  QString out = QStringLiteral("\"");
  for (const QChar c : word) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += QStringLiteral("\\\\");
    if (c == u'%') out += u'%';
    if (c == u'\n' || c == u'\r') return {};
    out += c;
  }
  return out + u'"';
}

}  // namespace

bool StartItemDetached(const WorkItem& item) {
  QProcess p;
  p.setProgram(item.application);
  p.setArguments(item.arguments);
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  return p.startDetached();
}

ScheduleLoop::ScheduleLoop(const WorkItemStore& store, ItemStarter start, const QDateTime& since)
    : store_(store), start_(std::move(start)), lastLook_(since) {}

int ScheduleLoop::Tick(const QDateTime& now) {
  int started = 0;
  for (const QString& id : store_.Ids()) {
    QString error;
    const auto item = store_.Load(id, error);
    if (!item) continue;
    const auto next = NextRunOf(*item, lastLook_);
    if (next && *next <= now && start_(*item)) ++started;
  }
  lastLook_ = now;
  return started;
}

std::unique_ptr<NamedMutex> TakeLoopGuard() {
  auto guard = NamedMutex::Create(kLoopMutex);
  if (!guard) return nullptr;
  const WaitResult r = guard->Wait(0);
  return r == WaitResult::Signaled || r == WaitResult::Abandoned ? std::move(guard) : nullptr;
}

ScheduleLoopBackend::ScheduleLoopBackend(QString program, QString autostartFolder, ItemStarter start)
    : program_(std::move(program)), autostart_(std::move(autostartFolder)), start_(std::move(start)) {
  if (autostart_.isEmpty()) autostart_ = UserConfigFolder() + QStringLiteral("/autostart");
}

QString ScheduleLoopBackend::AutostartFile() const {
  return autostart_ + QStringLiteral("/qel-dravolt-schedule.desktop");
}

bool ScheduleLoopBackend::Running() {
  // The guard is free exactly when no loop holds it.
  return TakeLoopGuard() == nullptr;
}

bool ScheduleLoopBackend::Enable(QString& error) {
  const QString exec = DesktopExecWord(program_);
  if (exec.isEmpty()) {
    error = QStringLiteral("the program path \"%1\" cannot be started at log-in").arg(program_);
    return false;
  }
  QDir().mkpath(autostart_);
  QSaveFile file(AutostartFile());
  const QString text =
      QStringLiteral("[Desktop Entry]\nType=Application\nName=Dravolt schedule\nNoDisplay=true\nExec=%1 %2\n")
          .arg(exec, QLatin1String(kDaemonSwitch));
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    error = QStringLiteral("cannot write \"%1\": %2").arg(AutostartFile(), file.errorString());
    return false;
  }
  if (Running()) return true;
  if (!QProcess::startDetached(program_, {QLatin1String(kDaemonSwitch)})) {
    error = QStringLiteral("cannot start \"%1\"").arg(program_);
    return false;
  }
  return true;
}

void ScheduleLoopBackend::Disable() { QFile::remove(AutostartFile()); }

bool ScheduleLoopBackend::RunNow(const WorkItem& item, QString& error) {
  if (start_(item)) return true;
  error = QStringLiteral("cannot start \"%1\"").arg(item.application);
  return false;
}

}  // namespace fenwix::platform::schedule
