#include "platform/system/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <unistd.h>

namespace fenwix::platform {
namespace {

// The file name of argv[0]: readable for other users' processes too, and not cut.
QString ReadArgv0Name(int pid) {
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!cmdline.open(QIODevice::ReadOnly)) return {};
  const QByteArray first = cmdline.read(4096).split('\0').value(0);
  return QFileInfo(QFile::decodeName(first)).fileName();
}

QString ReadComm(int pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

}  // namespace

QString ProcessImagePath(int pid) {
  if (pid <= 0) return {};
  const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid));
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return {};
  QString path = QFile::decodeName(QByteArray(buffer, static_cast<int>(n)));
  // A program replaced while it runs shows as "/path (deleted)".
  static const QString kDeleted = QStringLiteral(" (deleted)");
  if (path.endsWith(kDeleted)) path.chop(kDeleted.size());
  return path;
}

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> list;
  const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : names) {
    bool isPid = false;
    const int pid = entry.toInt(&isPid);
    if (!isPid || pid <= 0) continue;
    ProcessInfo info;
    info.pid = pid;
    info.imagePath = ProcessImagePath(pid);
    // comm is cut at 15 characters; the program file's name is whole when readable.
    if (!info.imagePath.isEmpty()) info.name = QFileInfo(info.imagePath).fileName();
    if (info.name.isEmpty()) info.name = ReadArgv0Name(pid);
    if (info.name.isEmpty()) info.name = ReadComm(pid);
    if (info.name.isEmpty()) continue;  // gone while listing
    list.push_back(std::move(info));
  }
  std::sort(list.begin(), list.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
  return list;
}

}  // namespace fenwix::platform
