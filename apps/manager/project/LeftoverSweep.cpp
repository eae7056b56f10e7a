#include "apps/manager/project/LeftoverSweep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <ctime>
#include <functional>

#include "apps/manager/project/HandOffList.h"
#include "apps/manager/project/ProjectFileSave.h"
#include "platform/ipc/UniqueFd.h"
#include "platform/system/Processes.h"

namespace {

// A save or a hand-off that is this young may still be under way.
constexpr std::time_t kLeftoverAgeSeconds = 60;

bool IsOwnOldFile(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         st.st_mtime + kLeftoverAgeSeconds <= std::time(nullptr);
}

// Every argument of every process that can be read.
QStringList RunningArguments() {
  QStringList arguments;
  for (const auto& process : fenwix::platform::ListProcesses()) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.pid));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& arg : cmdline.readAll().split('\0')) arguments << QFile::decodeName(arg);
  }
  return arguments;
}

int Sweep(const QString& folder, const std::function<bool(const QString& name)>& isForm,
          const std::function<bool(const QByteArray& path, const QString& name)>& isStale) {
  if (folder.isEmpty()) return 0;
  int removed = 0;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!isForm(name)) continue;
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    if (IsOwnOldFile(path) && isStale(path, name) && ::unlink(path.constData()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

int SweepStaleHandOffLists(const QString& folder) {
  std::optional<QStringList> running;
  return Sweep(folder, IsHandOffListName, [&](const QByteArray&, const QString& name) {
    if (!running) running = RunningArguments();
    // An engine started on the list and not done with it yet.
    for (const QString& arg : *running)
      if (arg.endsWith(name)) return false;
    return true;
  });
}

int SweepStaleSaveTemporaries(const QString& folder) {
  return Sweep(folder, IsProjectSaveTemporaryName, [](const QByteArray& path, const QString&) {
    // A save that runs holds the lock; a killed one's lock went with it.
    const fenwix::platform::UniqueFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
  });
}
