#pragma once
// The Scheduler's main window without widgets: the first activation, the task list
// and its commands. The starts that end without a window ("/runtask", "/enumtasks")
// show no box: they log, and their exit code says how they ended.

#include <QString>
#include <memory>
#include <vector>

#include "apps/scheduler/core/TaskEditor.h"
#include "platform/schedule/WorkItemService.h"

class IWriterSource;

struct TTaskRow {
  QString Name, File, TaskId, Scheduling, LastBackup, NextRun;
};

class ISchedulerMainView {
 public:
  virtual ~ISchedulerMainView() = default;
  virtual void ShowError(const QString& text) = 0;
  virtual void ShowWarning(const QString& text) = 0;
  virtual bool AskYesNo(const QString& text) = 0;
  // Shows the editor modally over the controller's editor; true when closed with OK.
  virtual bool ExecuteEditor(bool isNew) = 0;
  virtual void ShowRows(const std::vector<TTaskRow>& rows) = 0;
};

class TSchedulerMain {
 public:
  TSchedulerMain(ISchedulerMainView& view, ITaskEditorView& editorView,
                 fenwix::platform::schedule::WorkItemService& service, IWriterSource& writers, QString program);

  // The first activation of a start that shows the list; false when the program must
  // close (no drive layer, no writer).
  bool Activate();
  void Refresh();
  const std::vector<TTaskRow>& Rows() const { return FRows; }
  TTaskEditor& Editor() { return FEditor; }

  void Add();
  void Edit(int row);
  void Delete(int row);
  void BackupNow(int row);

 private:
  bool ValidRow(int row) const { return row >= 0 && row < int(FRows.size()); }
  ISchedulerMainView& FView;
  fenwix::platform::schedule::WorkItemService& FService;
  IWriterSource& FWriters;
  TTaskEditor FEditor;
  std::vector<TTaskRow> FRows;
};

// "/runtask FILE": the exit code is 0 when the writing program was started.
int RunTaskStart(const QString& file, fenwix::platform::schedule::WorkItemService& service, IWriterSource& writers);
// "/enumtasks FILE".
int EnumTasksStart(const QString& file, const fenwix::platform::schedule::WorkItemStore& store);
