/*
 * Declares the window as both owner and view of a TSchedulerMain. Commands go out through FMain,
 * and what they lead to comes back through the ISchedulerMainView overrides.
 */
#pragma once
// The Scheduler's main window: the task list and its commands over TSchedulerMain.

#include <QMainWindow>

#include "apps/scheduler/core/SchedulerMain.h"

class QAction;
class QTreeWidget;
class TFrmTaskEditor;

class TFrmMain : public QMainWindow, public ISchedulerMainView {
 public:
  TFrmMain(fenwix::platform::schedule::WorkItemService& service, IWriterSource& writers, const QString& program);
  ~TFrmMain() override;
  TSchedulerMain& Main() { return *FMain; }
  TFrmTaskEditor& Editor() { return *FEditor; }

  void ShowError(const QString& text) override;
  void ShowWarning(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  bool ExecuteEditor(bool isNew) override;
  void ShowRows(const std::vector<TTaskRow>& rows) override;

  // The constructor fills these pointers; the window owns what they point to through Qt's parent
  // links.
  QTreeWidget* lv_Tasks = nullptr;
  QAction *btn_Add = nullptr, *btn_Delete = nullptr, *btn_Edit = nullptr, *btn_Backup = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeMenus();
  int SelectedRow() const;
  void SelectionChanged();
  void ShowHelp();
  void ShowLog();
  TFrmTaskEditor* FEditor = nullptr;  // a child of this window
  // Must stay declared after FEditor: members are initialised in this order, and FMain's
  // constructor is given *FEditor.
  std::unique_ptr<TSchedulerMain> FMain;
};
