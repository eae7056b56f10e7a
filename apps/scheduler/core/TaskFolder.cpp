#include "apps/scheduler/core/TaskFolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/system/ShellFolders.h"

QString GetTasksFolder() {
  const QString qel = fenwix::platform::AllUsersAppDataFolder() + QStringLiteral("/Qel");
  QString folder = qel + QStringLiteral("/Dravolt");
  for (const QString& f : {qel, folder}) ::mkdir(QFile::encodeName(f).constData(), S_IRWXU);
  return folder;
}

QString TaskFileOf(const QString& taskName) { return GetTasksFolder() + QLatin1Char('/') + taskName + ".bst"; }

QString TaskNameOf(const QString& taskFile) { return QFileInfo(taskFile).completeBaseName(); }

QStringList TaskFiles() {
  const QDir dir(GetTasksFolder());
  QStringList files;
  for (const QString& name : dir.entryList({QStringLiteral("*.bst")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
    files << dir.filePath(name);
  return files;
}

void MoveOldTaskFiles(const QString& programFolder) {
  const QDir old(QDir(programFolder).filePath(QStringLiteral("tasks")));
  if (!old.exists()) return;
  const QString folder = GetTasksFolder();
  for (const QString& name : old.entryList({QStringLiteral("*.bst")}, QDir::Files)) {
    const QString target = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(target)) QFile::rename(old.filePath(name), target);
  }
}
