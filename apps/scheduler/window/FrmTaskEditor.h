/*
 * Declares a dialog that edits a TTaskEditor it does not own and serves as that editor's view.
 * Values pass through ShowValues and ReadValues; messages, questions and item counts come in
 * through the ITaskEditorView overrides.
 */
#pragma once
// The task editor window ("Properties") over TTaskEditor: its controls keep the
// names the settings and the checks refer to.

#include <QDialog>

#include "apps/scheduler/core/TaskEditor.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;

class TFrmTaskEditor : public QDialog, public ITaskEditorView {
 public:
  explicit TFrmTaskEditor(QWidget* parent = nullptr);
  // Stores only the address: the editor must outlive its use here and has to be set before Execute
  // or ShowValues is called.
  void SetEditor(TTaskEditor& editor) { FEditor = &editor; }
  // Shows the editor's values, then runs the dialog; true on OK.
  bool Execute(bool isNew);
  // The controls from the editor's values, and back.
  void ShowValues();

  void Warn(TEditorPage page, const QString& control, const QString& text) override;
  bool AskYesNo(TEditorPage page, const QString& control, const QString& text) override;
  void ShowError(const QString& text) override;
  void ShowCounts(const TItemCounts& counts) override;

  // The constructor creates the controls, and the dialog owns them through Qt's parent links.
  QTabWidget* Pages = nullptr;
  QLineEdit *edName = nullptr, *edRunAs = nullptr, *edDiscLabel = nullptr;
  QCheckBox *cbRunOnlyIfLoggedOn = nullptr, *cbDisableTask = nullptr, *cbMultisession = nullptr;
  QListWidget* lxItems = nullptr;
  QPushButton *btnAddItem = nullptr, *btnDeleteItem = nullptr, *btnOk = nullptr;
  QComboBox *cbScheduleType = nullptr, *cbMonthlyDowWeek = nullptr, *cbMonthlyDowDay = nullptr, *cbWriter = nullptr,
            *cbSpeed = nullptr;
  QTimeEdit* dtpTime = nullptr;
  QStackedWidget* SchedulePages = nullptr;
  QSpinBox *seDay = nullptr, *seWeekInterval = nullptr, *seMonthlyDate = nullptr;
  QCheckBox* DayBoxes[7] = {};  // Monday first
  QRadioButton *rbMonthlyDate = nullptr, *rbMonthlyDow = nullptr;
  QDateEdit* dpOnceDate = nullptr;
  QLabel *lbScheduleStr = nullptr, *lbItems = nullptr, *lbTotalItems = nullptr, *lbTotalSize = nullptr,
         *lbBackups = nullptr, *lbLastBackup = nullptr, *lbNextRun = nullptr;

 private:
  QWidget* MakeGeneralPage();
  QWidget* MakeSchedulePage();
  QWidget* MakeDestinationPage();
  QWidget* MakeStatisticsPage();
  // Runs on schedule changes as well as on OK, so the editor already holds new values while the
  // dialog is open.
  void ReadValues();
  void UpdateSchedule();
  void AddItemClicked();
  void OkClicked();
  TTaskEditor* FEditor = nullptr;
  // True while ShowValues fills the controls; UpdateSchedule then does nothing.
  bool FLoading = false;
};
