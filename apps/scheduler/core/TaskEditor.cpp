#include "apps/scheduler/core/TaskEditor.h"

#include <QFile>
#include <QFileInfo>

#include "apps/scheduler/core/TaskFile.h"
#include "apps/scheduler/core/TaskFolder.h"
#include "apps/scheduler/core/TaskId.h"
#include "apps/scheduler/core/TriggerText.h"
#include "apps/scheduler/core/WriterSource.h"
#include "foundation/locale/LocaliseText.h"

using namespace fenwix::platform::schedule;

TTaskEditor::TTaskEditor(ITaskEditorView& view, WorkItemService& service, IWriterSource& writers,
                         QString schedulerProgram)
    : FView(view),
      FService(service),
      FWriters(writers),
      FProgram(std::move(schedulerProgram)),
      FCounter(std::make_unique<TItemCounter>([this](const TItemCounts& c) { FView.ShowCounts(c); })) {}

void TTaskEditor::Clear(const QDateTime& now) {
  Name.clear();
  RunAs = qEnvironmentVariable("USER");
  RunOnlyIfLoggedOn = true;
  Items.clear();
  Schedule = TScheduleChoice{};
  Schedule.Time = QTime(now.time().hour(), now.time().minute());
  Schedule.OnceDate = now.date();
  DisableTask = false;
  const auto writers = FWriters.Writers();
  Writer = writers.empty() ? 0 : writers.front().Letter;
  Speed = LocaliseText(TaskSpeedChoices().front());
  DiscLabel = LocaliseText(QStringLiteral("BACKUP"));
  Multisession = false;
  Nb = 0;
  FItem = WorkItem{};
  FItem.account = RunAs;
  FTaskId.clear();
  FFileName.clear();
  FNewTask = true;
}

bool TTaskEditor::LoadFile(QString fileName, const QDateTime& now) {
  // By value: the name may be this editor's own, which Clear empties.
  Clear(now);
  if (fileName.isEmpty() || !QFileInfo::exists(fileName)) {
    FTaskId = NewUnusedTaskId(now, [this](const QString& id) { return FService.Exists(id); });
    FItem.id = FTaskId;
    FItem.trigger = EncodeTrigger(Schedule, now.date());
    return !FTaskId.isEmpty();
  }
  return LoadExisting(fileName);
}

bool TTaskEditor::LoadExisting(const QString& fileName) {
  QString why;
  const auto task = TTaskFileReader::Read(fileName, why);
  if (!task || task->TaskId.isEmpty()) {
    FView.ShowError(QStringLiteral("Error loading task file \"%1\": %2")
                        .arg(TaskNameOf(fileName), task ? QStringLiteral("No TaskId") : why));
    return false;
  }
  Name = TaskNameOf(fileName);
  FFileName = fileName;
  FTaskId = task->TaskId;
  FNewTask = false;
  if (auto item = FService.Load(FTaskId, why)) {
    FItem = *item;
    Schedule = DecodeTrigger(FItem.trigger, Schedule);
    RunAs = FItem.account;
    RunOnlyIfLoggedOn = FItem.flags & TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
    DisableTask = FItem.Disabled();
  } else {
    FView.ShowError(QStringLiteral("Error in SchedulingAgent.Activate.\r\n") + why);
    FItem.id = FTaskId;
  }
  bool asked = false, dropMissing = false;
  for (const QString& item : task->Items) {
    if (item.isEmpty()) break;
    if (!QFileInfo::exists(item) && !asked) {
      asked = true;
      dropMissing = FView.AskYesNo(TEditorPage::General, QStringLiteral("lxItems"),
                                   LocaliseText(QStringLiteral("Some files and/or folders to backup do not exist. Do "
                                                               "you want to remove them from the list?")));
    }
    if (QFileInfo::exists(item) || !dropMissing) Items << item;
  }
  StartItemCount();
  const auto writers = FWriters.Writers();
  const QChar letter = task->Writer.isEmpty() ? QChar(u'*') : task->Writer.at(0).toUpper();
  for (const TSchedulerWriter& w : writers)
    if (QChar::fromLatin1(w.Letter).toUpper() == letter) Writer = w.Letter;
  const auto& speeds = TaskSpeedChoices();
  Speed = std::find(speeds.begin() + 1, speeds.end(), task->Speed) != speeds.end() ? task->Speed
                                                                                   : LocaliseText(speeds.front());
  DiscLabel = task->DiscLabel;
  Multisession = task->Multisession;
  Nb = task->Nb;
  return true;
}

std::vector<TSchedulerWriter> TTaskEditor::Writers() const { return FWriters.Writers(); }

bool TTaskEditor::AddItem(const QString& path) {
  if (!IsPlainItemPath(path) || !QFileInfo::exists(path)) return false;
  Items << path;
  StartItemCount();
  return true;
}

void TTaskEditor::DeleteItem(int index) {
  if (index < 0 || index >= Items.size()) return;
  Items.removeAt(index);
  StartItemCount();
}

WorkItem TTaskEditor::CurrentItem(const QDate& today) const {
  WorkItem item = FItem;
  item.id = FTaskId;
  item.comment = Name;
  item.account = RunAs;
  item.flags =
      RunOnlyIfLoggedOn ? item.flags | TASK_FLAG_RUN_ONLY_IF_LOGGED_ON : item.flags & ~TASK_FLAG_RUN_ONLY_IF_LOGGED_ON;
  item.flags = DisableTask ? item.flags | TASK_FLAG_DISABLED : item.flags & ~TASK_FLAG_DISABLED;
  item.trigger = EncodeTrigger(Schedule, today);
  return item;
}

QString TTaskEditor::ScheduleText() const {
  if (DisableTask) return LocaliseText(QStringLiteral("Task is disabled"));
  return TriggerText(CurrentItem(QDate::currentDate()).trigger);
}

QString TTaskEditor::LastRunText() const { return ::LastRunText(FItem); }

QString TTaskEditor::NextRunText(const QDateTime& now) const { return ::NextRunText(CurrentItem(now.date()), now); }

bool TTaskEditor::NameCheck() {
  // The name is the file's name in the task folder: it may not lead out of it.
  const QString name = Name.trimmed();
  if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')) || !IsPlainItemPath(name)) {
    FView.Warn(TEditorPage::General, QStringLiteral("edName"),
               LocaliseText(QStringLiteral("The task name cannot be used as a file name.")));
    return false;
  }
  const bool sameFile = !FNewTask && TaskNameOf(FFileName) == name;
  if (!sameFile && QFileInfo::exists(TaskFileOf(name))) {
    FView.Warn(TEditorPage::General, QStringLiteral("edName"),
               LocaliseText(QStringLiteral("A task with this name exists already.")));
    return false;
  }
  return true;
}

bool TTaskEditor::Ok(const QDateTime& now) {
  if (Items.isEmpty()) {
    FView.Warn(TEditorPage::General, QStringLiteral("lxItems"),
               LocaliseText(QStringLiteral("Please specify at least one item to backup.")));
    return false;
  }
  if (Schedule.ScheduleType == TScheduleChoice::Weekly && (Schedule.WeekDays & 0x7F) == 0) {
    FView.Warn(TEditorPage::Schedule, QStringLiteral("cbMonday"),
               LocaliseText(QStringLiteral("Invalid weekly schedule. Make sure to select at least one day.")));
    return false;
  }
  const QTime start(Schedule.Time.hour(), Schedule.Time.minute());
  if (Schedule.ScheduleType == TScheduleChoice::Once &&
      (Schedule.OnceDate < now.date() || (Schedule.OnceDate == now.date() && start <= now.time())) &&
      !FView.AskYesNo(TEditorPage::Schedule, QStringLiteral("dpOnceDate"),
                      LocaliseText(QStringLiteral("The scheduled date/time is in the past, therefore this task will "
                                                  "never run. Do you still want to continue?"))))
    return false;
  if (Writer == 0) {
    FView.Warn(TEditorPage::Destination, QStringLiteral("cbWriter"),
               LocaliseText(QStringLiteral("Please select a writer.")));
    return false;
  }
  return NameCheck() && Save(now.date());
}

bool TTaskEditor::Save(const QDate& today) {
  const QString name = Name.trimmed();
  const QString file = FNewTask || TaskNameOf(FFileName) != name ? TaskFileOf(name) : FFileName;
  // Another task may have taken the id since the editor opened.
  if (FNewTask && FService.Exists(FTaskId))
    FTaskId = NewUnusedTaskId(QDateTime::currentDateTime(), [this](const QString& id) { return FService.Exists(id); });
  WorkItem item = CurrentItem(today);
  item.application = FProgram;
  item.arguments = {QStringLiteral("/runtask"), file};
  QString error;
  const auto previous = FNewTask ? std::nullopt : FService.Load(FTaskId, error);
  if (!FService.Save(item, error)) {
    FView.ShowError(error);
    return false;
  }
  TTaskFile task;
  task.TaskId = FTaskId;
  task.Items = Items;
  task.Writer = QString(QChar::fromLatin1(Writer));
  task.Speed = Speed;
  task.DiscLabel = DiscLabel;
  task.Multisession = Multisession;
  if (!TTaskFileWriter::Save(file, task, error)) {
    // The work item goes back to what the old file expects.
    QString ignored;
    if (previous)
      FService.Save(*previous, ignored);
    else
      FService.Delete(FTaskId, ignored);
    FView.ShowError(error);
    return false;
  }
  if (file != FFileName && !FFileName.isEmpty()) QFile::remove(FFileName);
  FFileName = file;
  FItem = item;
  FNewTask = false;
  Nb = 0;
  return true;
}
