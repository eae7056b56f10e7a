#pragma once
// The task editor without widgets: its values, the loading of a task file with its
// work item, the checks of OK in their order, and the saving of the task with its
// work item. The window binds its controls to these values and implements the view.

#include <QDateTime>
#include <QStringList>
#include <memory>

#include "apps/scheduler/core/ItemCounter.h"
#include "apps/scheduler/core/ScheduleChoice.h"
#include "platform/schedule/WorkItemService.h"

class IWriterSource;

enum class TEditorPage { General, Schedule, Destination, Statistics };

class ITaskEditorView {
 public:
  virtual ~ITaskEditorView() = default;
  // Shows the page, focuses the control (by object name) and warns.
  virtual void Warn(TEditorPage page, const QString& control, const QString& text) = 0;
  virtual bool AskYesNo(TEditorPage page, const QString& control, const QString& text) = 0;
  virtual void ShowError(const QString& text) = 0;
  virtual void ShowCounts(const TItemCounts& counts) = 0;
};

class TTaskEditor {
 public:
  TTaskEditor(ITaskEditorView& view, fenwix::platform::schedule::WorkItemService& service, IWriterSource& writers,
              QString schedulerProgram);

  // Prepares the editor for the task file, or for a new task when the name is empty
  // or no such file exists. False when the file cannot be edited (the reason shown).
  bool LoadFile(QString fileName, const QDateTime& now);
  // OK: the checks, then the save; true when the editor may close.
  bool Ok(const QDateTime& now);

  // Adds a path that exists as a folder or file; false otherwise.
  bool AddItem(const QString& path);
  void DeleteItem(int index);
  void StartItemCount() { FCounter->Start(Items); }

  // The work item as the controls make it now.
  fenwix::platform::schedule::WorkItem CurrentItem(const QDate& today) const;
  QString ScheduleText() const;
  QString LastRunText() const;
  QString NextRunText(const QDateTime& now) const;

  bool IsNew() const { return FNewTask; }
  std::vector<struct TSchedulerWriter> Writers() const;
  const QString& FileName() const { return FFileName; }
  const QString& TaskId() const { return FTaskId; }

  // The controls' values.
  QString Name, RunAs;
  bool RunOnlyIfLoggedOn = true;
  QStringList Items;
  TScheduleChoice Schedule;
  bool DisableTask = false;
  char Writer = 0;
  QString Speed;
  QString DiscLabel;
  bool Multisession = false;
  int Nb = 0;

 private:
  void Clear(const QDateTime& now);
  bool LoadExisting(const QString& fileName);
  bool Save(const QDate& today);
  bool NameCheck();

  ITaskEditorView& FView;
  fenwix::platform::schedule::WorkItemService& FService;
  IWriterSource& FWriters;
  QString FProgram;
  std::unique_ptr<TItemCounter> FCounter;
  fenwix::platform::schedule::WorkItem FItem;  // as loaded or made new
  QString FTaskId, FFileName;
  bool FNewTask = true;
};
