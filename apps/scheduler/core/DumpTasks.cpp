#include "apps/scheduler/core/DumpTasks.h"

#include <QSaveFile>

#include "apps/scheduler/core/TriggerText.h"

using namespace fenwix::platform::schedule;

QString TaskListing(const WorkItemStore& store) {
  QStringList lines;
  for (const QString& id : store.Ids()) {
    QString error;
    const auto item = store.Load(id, error);
    lines << QStringLiteral("Name:\t\t") + kWorkItemPrefix + id + QStringLiteral(".job");
    if (!item) {
      lines << QStringLiteral("Command Line: ERROR") << QStringLiteral("Parameters: ERROR")
            << QStringLiteral("Flags: ERROR");
    } else {
      lines << QStringLiteral("Command Line:\t") + item->application
            << QStringLiteral("Parameters:\t") + item->arguments.join(QLatin1Char(' '))
            << QStringLiteral("Flags:\t\t%1").arg(item->flags)
            << QStringLiteral("Trigger:\t") + TriggerText(item->trigger)
            << QStringLiteral("Last Run:\t") + LastRunText(*item)
            << QStringLiteral("Disabled:\t") + (item->Disabled() ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    lines << QString(80, QLatin1Char('-'));
  }
  if (lines.isEmpty()) lines << QStringLiteral("No Qel tasks found");
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool DumpTasks(const WorkItemStore& store, const QString& fileName, QString& error) {
  QSaveFile file(fileName);
  const QByteArray bytes = TaskListing(store).toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}
