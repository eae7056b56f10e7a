#include "platform/schedule/WorkItemStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "platform/system/ShellFolders.h"

namespace fenwix::platform::schedule {

namespace {

constexpr qint64 kMaxItemBytes = qint64{64} * 1024;
constexpr int kMaxArguments = 64;
constexpr int kMaxInterval = 9999;

QByteArray Escaped(const QString& value) { return QUrl::toPercentEncoding(value, " /:#@,"); }

struct Fields {
  QHash<QByteArray, QString> values;
  QString Text(const char* key) const { return values.value(key); }
  // A decimal number within [low, high]; none when missing or out of range.
  std::optional<qint64> Number(const char* key, qint64 low, qint64 high) const {
    bool ok = false;
    const qint64 n = values.value(key).toLongLong(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
  }
};

std::optional<TaskTrigger> DecodeTrigger(const Fields& f, QString& error) {
  TaskTrigger t;
  const auto type = f.Number("TriggerType", 0, 4);
  const auto days = f.Number("DaysInterval", 1, kMaxInterval), weeks = f.Number("WeeksInterval", 1, kMaxInterval);
  const auto dow = f.Number("DaysOfWeek", 0, 0x7F), dayBits = f.Number("Days", 0, 0x7FFFFFFF);
  const auto months = f.Number("Months", 0, kAllMonths), which = f.Number("WhichWeek", 1, kLastWeek);
  const QTime start = QTime::fromString(f.Text("StartTime"), QStringLiteral("HH:mm"));
  t.beginDate = QDate::fromString(f.Text("BeginDate"), Qt::ISODate);
  if (!type || !days || !weeks || !dow || !dayBits || !months || !which || !start.isValid() || !t.beginDate.isValid()) {
    error = QStringLiteral("the schedule is incomplete or out of range");
    return std::nullopt;
  }
  t.type = static_cast<TriggerType>(*type);
  t.startHour = start.hour();
  t.startMinute = start.minute();
  t.daysInterval = int(*days);
  t.weeksInterval = int(*weeks);
  t.daysOfWeek = std::uint16_t(*dow);
  t.days = std::uint32_t(*dayBits);
  t.months = std::uint16_t(*months);
  t.whichWeek = int(*which);
  return t;
}

}  // namespace

WorkItemStore::WorkItemStore() : folder_(UserAppDataFolder() + QStringLiteral("/qel/dravolt/jobs")) {}

QString WorkItemStore::FileOf(const QString& id) const { return folder_ + QLatin1Char('/') + id + ".job"; }

bool WorkItemStore::EnsureFolder(QString& error) const {
  QDir().mkpath(QFileInfo(folder_).absolutePath());
  ::mkdir(QFile::encodeName(folder_).constData(), S_IRWXU);
  struct stat st {};
  if (::lstat(QFile::encodeName(folder_).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = QStringLiteral("the work item folder \"%1\" is missing or not private").arg(folder_);
    return false;
  }
  return true;
}

bool WorkItemStore::Exists(const QString& id) const { return IsTaskId(id) && QFileInfo::exists(FileOf(id)); }

QByteArray WorkItemStore::Encode(const WorkItem& item) {
  const TaskTrigger& t = item.trigger;
  QByteArray out = "[WorkItem]\n";
  const auto put = [&out](const char* key, const QString& value) {
    out += key + QByteArray("=") + Escaped(value) + '\n';
  };
  put("Id", item.id);
  put("Application", item.application);
  put("ArgumentCount", QString::number(item.arguments.size()));
  for (qsizetype i = 0; i < item.arguments.size(); ++i)
    put(QByteArray("Argument" + QByteArray::number(i)).constData(), item.arguments[i]);
  put("Comment", item.comment);
  put("Account", item.account);
  put("Flags", QString::number(item.flags));
  put("TriggerType", QString::number(int(t.type)));
  put("BeginDate", t.beginDate.toString(Qt::ISODate));
  put("StartTime", QTime(t.startHour, t.startMinute).toString(QStringLiteral("HH:mm")));
  put("DaysInterval", QString::number(t.daysInterval));
  put("WeeksInterval", QString::number(t.weeksInterval));
  put("DaysOfWeek", QString::number(t.daysOfWeek));
  put("Days", QString::number(t.days));
  put("Months", QString::number(t.months));
  put("WhichWeek", QString::number(t.whichWeek));
  put("LastRun", item.lastRun.isValid() ? item.lastRun.toUTC().toString(Qt::ISODate) : QString());
  put("LastExitCode", QString::number(item.lastExitCode));
  if (item.lastFailure.isValid()) {
    put("LastFailure", item.lastFailure.toUTC().toString(Qt::ISODate));
    put("LastFailureText", item.lastFailureText);
  }
  return out;
}

std::optional<WorkItem> WorkItemStore::Decode(const QByteArray& bytes, QString& error) {
  if (bytes.size() > kMaxItemBytes || !bytes.startsWith("[WorkItem]\n")) {
    error = QStringLiteral("not a work item");
    return std::nullopt;
  }
  Fields f;
  for (const QByteArray& line : bytes.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) f.values.insert(line.left(eq), QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1))));
  }
  WorkItem item;
  item.id = f.Text("Id");
  item.application = f.Text("Application");
  const auto count = f.Number("ArgumentCount", 0, kMaxArguments);
  const auto flags = f.Number("Flags", 0, 0xFFFFFFFF), exitCode = f.Number("LastExitCode", INT32_MIN, INT32_MAX);
  if (!IsTaskId(item.id) || item.application.isEmpty() || !count || !flags || !exitCode) {
    error = QStringLiteral("the work item names no task, program or flags");
    return std::nullopt;
  }
  for (qint64 i = 0; i < *count; ++i) {
    const QByteArray key = "Argument" + QByteArray::number(i);
    if (!f.values.contains(key)) {
      error = QStringLiteral("the work item lacks argument %1").arg(i);
      return std::nullopt;
    }
    item.arguments << f.values.value(key);
  }
  auto trigger = DecodeTrigger(f, error);
  if (!trigger) return std::nullopt;
  item.trigger = *trigger;
  item.comment = f.Text("Comment");
  item.account = f.Text("Account");
  item.flags = std::uint32_t(*flags);
  item.lastExitCode = int(*exitCode);
  if (const QString last = f.Text("LastRun"); !last.isEmpty()) item.lastRun = QDateTime::fromString(last, Qt::ISODate);
  if (const QString failed = f.Text("LastFailure"); !failed.isEmpty()) {
    item.lastFailure = QDateTime::fromString(failed, Qt::ISODate);
    item.lastFailureText = f.Text("LastFailureText");
  }
  return item;
}

bool WorkItemStore::Save(const WorkItem& item, QString& error) const {
  if (!IsTaskId(item.id)) {
    error = QStringLiteral("\"%1\" is not a task id").arg(item.id);
    return false;
  }
  if (!EnsureFolder(error)) return false;
  QSaveFile file(FileOf(item.id));
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
      file.write(Encode(item)) < 0 || !file.commit()) {
    error = QStringLiteral("cannot write the work item \"%1\": %2").arg(file.fileName(), file.errorString());
    return false;
  }
  return true;
}

std::optional<WorkItem> WorkItemStore::Load(const QString& id, QString& error) const {
  if (!IsTaskId(id)) {
    error = QStringLiteral("\"%1\" is not a task id").arg(id);
    return std::nullopt;
  }
  const QString path = FileOf(id);
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    error = QStringLiteral("the work item \"%1\" does not exist").arg(path);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    error = QStringLiteral("the work item \"%1\" is not a private file").arg(path);
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read the work item \"%1\": %2").arg(path, file.errorString());
    return std::nullopt;
  }
  auto item = Decode(file.read(kMaxItemBytes + 1), error);
  if (item && item->id != id) {
    error = QStringLiteral("the work item \"%1\" names another task").arg(path);
    return std::nullopt;
  }
  if (!item) error = QStringLiteral("the work item \"%1\" is damaged: %2").arg(path, error);
  return item;
}

bool WorkItemStore::Remove(const QString& id, QString& error) const {
  if (!IsTaskId(id)) {
    error = QStringLiteral("\"%1\" is not a task id").arg(id);
    return false;
  }
  const QByteArray path = QFile::encodeName(FileOf(id));
  if (::unlink(path.constData()) != 0 && errno != ENOENT) {
    error = QStringLiteral("cannot delete the work item \"%1\": %2")
                .arg(FileOf(id), QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  return true;
}

std::vector<QString> WorkItemStore::Ids() const {
  std::vector<QString> ids;
  for (const QString& name : QDir(folder_).entryList({QStringLiteral("*.job")}, QDir::Files, QDir::Name)) {
    const QString id = name.chopped(4);
    if (IsTaskId(id)) ids.push_back(id);
  }
  return ids;
}

}  // namespace fenwix::platform::schedule
