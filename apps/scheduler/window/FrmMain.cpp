/*
 * Shows the task list and turns toolbar, menu and key actions into calls on TSchedulerMain, naming
 * a task by its row index. TSchedulerMain answers through the view methods here: rows to show,
 * messages, questions and the editor dialog. The toolbar actions hold the enabled state, so a
 * double click and the Delete key go through them and obey the same rule that exactly one row must
 * be selected.
 */
#include "apps/scheduler/window/FrmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "apps/launch/RunningInstance.h"
#include "apps/launch/window/WindowForward.h"
#include "apps/scheduler/window/FrmAbout.h"
#include "apps/scheduler/window/FrmSettings.h"
#include "apps/scheduler/window/FrmTaskEditor.h"
#include "apps/scheduler/window/SchedulerLog.h"
#include "foundation/controls/ScreenPlacement.h"
#include "foundation/controls/ShellOpen.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/locale/BaseFolders.h"

namespace {
const QString kCaption = QStringLiteral("Dravolt");
}  // namespace

// The editor window has to exist before TSchedulerMain, which takes it by reference. SetEditor
// then closes the circle by giving that window the TTaskEditor that FMain returns, so the dialog
// can be used only after this constructor has run.
TFrmMain::TFrmMain(fenwix::platform::schedule::WorkItemService& service, IWriterSource& writers, const QString& program)
    : FEditor(new TFrmTaskEditor(this)),
      FMain(std::make_unique<TSchedulerMain>(*this, *FEditor, service, writers, program)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(LocaliseText(QStringLiteral("Backup Scheduler for FenwixDVD")));
  FEditor->SetEditor(FMain->Editor());
  // Comes before the first SelectionChanged, which sets the enabled state of actions that are
  // created here.
  MakeMenus();
  lv_Tasks = new QTreeWidget(this);
  lv_Tasks->setObjectName(QStringLiteral("lv_Tasks"));
  lv_Tasks->setRootIsDecorated(false);
  lv_Tasks->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv_Tasks->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv_Tasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_Tasks->header()->setSectionsClickable(false);
  lv_Tasks->setHeaderLabels({LocaliseText(QStringLiteral("Name")), LocaliseText(QStringLiteral("Scheduling")),
                             LocaliseText(QStringLiteral("Last Backup")),
                             LocaliseText(QStringLiteral("Next Run Time"))});
  // The filter sees the list's key presses before the list does, which is what lets eventFilter
  // take the Delete key.
  lv_Tasks->installEventFilter(this);
  setCentralWidget(lv_Tasks);
  statusBar();
  connect(lv_Tasks, &QTreeWidget::itemSelectionChanged, this, &TFrmMain::SelectionChanged);
  // trigger() does nothing on a disabled action, so a double click opens the editor only while
  // exactly one row is selected.
  connect(lv_Tasks, &QTreeWidget::itemDoubleClicked, this, [this] { btn_Edit->trigger(); });
  // Nothing is selected yet: this call starts the window with Delete, Edit and Backup Now
  // disabled.
  SelectionChanged();
  resize(760, 420);
  // Placed here, not left to the window manager, so that a message shown as the list
  // opens is centred on where the window really is.
  PlaceCentred(*this);
  // Starter brings this window forward instead of starting a second Scheduler.
  new TRunningInstanceListener(
      QStringLiteral("Scheduler"), [this] { BringWindowForward(this); }, this);
}

// FMain goes with the members, before the QWidget base deletes the child windows, so the editor
// window it refers to outlives it.
TFrmMain::~TFrmMain() = default;

void TFrmMain::MakeMenus() {
  QMenu* file = menuBar()->addMenu(LocaliseText(QStringLiteral("&File")));
  file->addAction(LocaliseText(QStringLiteral("Quit")), this, &QWidget::close);
  QMenu* options = menuBar()->addMenu(LocaliseText(QStringLiteral("Options")));
  options->addAction(LocaliseText(QStringLiteral("Show Log")), this, &TFrmMain::ShowLog);
  // The settings and about windows are built for one use and destroyed on return, while the editor
  // window lives as long as this one.
  options->addAction(LocaliseText(QStringLiteral("Settings")), this, [this] { TFrmSettings(this).Execute(); });
  QMenu* help = menuBar()->addMenu(LocaliseText(QStringLiteral("&?")));
  help->addAction(LocaliseText(QStringLiteral("Help")), this, &TFrmMain::ShowHelp);
  help->addAction(LocaliseText(QStringLiteral("About...")), this, [this] { TFrmAbout(this).Execute(); });
  QToolBar* bar = addToolBar(QStringLiteral("Tasks"));
  bar->setObjectName(QStringLiteral("ToolBar"));
  btn_Add = bar->addAction(LocaliseText(QStringLiteral("Add")), this, [this] { FMain->Add(); });
  btn_Delete = bar->addAction(LocaliseText(QStringLiteral("Delete")), this, [this] { FMain->Delete(SelectedRow()); });
  btn_Edit = bar->addAction(LocaliseText(QStringLiteral("Edit")), this, [this] { FMain->Edit(SelectedRow()); });
  btn_Backup =
      bar->addAction(LocaliseText(QStringLiteral("Backup Now")), this, [this] { FMain->BackupNow(SelectedRow()); });
  // The object names are the labels as shown, with spaces turned into underscores: "Backup Now"
  // gives "Backup_Now".
  for (QAction* a : {btn_Add, btn_Delete, btn_Edit, btn_Backup}) a->setObjectName(a->text().replace(' ', '_'));
}

// Returns -1 when no row or more than one is selected. The index is the position in the vector
// last given to ShowRows, which holds as long as the list is not sorted.
int TFrmMain::SelectedRow() const {
  const auto selected = lv_Tasks->selectedItems();
  return selected.size() == 1 ? lv_Tasks->indexOfTopLevelItem(selected.front()) : -1;
}

void TFrmMain::SelectionChanged() {
  const bool one = SelectedRow() >= 0;
  // Add is left out because it needs no row.
  for (QAction* a : {btn_Delete, btn_Edit, btn_Backup}) a->setEnabled(one);
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lv_Tasks && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    btn_Delete->trigger();
    // The key is consumed even when btn_Delete is disabled, so with several rows selected it does
    // nothing and the list never sees it.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Replaces the whole list and keeps the order of rows, on which SelectedRow depends. Clearing
// drops the selection, so the buttons are brought up to date at the end.
void TFrmMain::ShowRows(const std::vector<TTaskRow>& rows) {
  lv_Tasks->setUpdatesEnabled(false);
  lv_Tasks->clear();
  for (const TTaskRow& r : rows)
    lv_Tasks->addTopLevelItem(new QTreeWidgetItem({r.Name, r.Scheduling, r.LastBackup, r.NextRun}));
  // Equal widths, a little short of the full view: a viewport of 760 pixels gives 760 / 4 - 2 =
  // 188 for each column, 752 in all, so no horizontal scroll bar is needed.
  const int width = lv_Tasks->viewport()->width() / lv_Tasks->columnCount() - 2;
  for (int i = 0; i < lv_Tasks->columnCount(); ++i) lv_Tasks->setColumnWidth(i, width);
  lv_Tasks->setUpdatesEnabled(true);
  SelectionChanged();
}

// The log comes first because the box blocks until it is closed; the entry is written even while
// the box still waits.
void TFrmMain::ShowError(const QString& text) {
  AddToSchedulerLog(text);
  QMessageBox::critical(this, kCaption, text);
}

void TFrmMain::ShowWarning(const QString& text) { QMessageBox::warning(this, windowTitle(), text); }

bool TFrmMain::AskYesNo(const QString& text) {
  // Closing the box without a choice counts as No.
  return QMessageBox::question(this, kCaption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TFrmMain::ExecuteEditor(bool isNew) { return FEditor->Execute(isNew); }

void TFrmMain::ShowHelp() {
  // A fixed name beside the program: a translation never chooses the file opened.
  const QString file = QDir(ProgramFolder()).filePath(QStringLiteral("help/help_en.htm"));
  if (QFileInfo::exists(file))
    ShellOpen(file);
  else
    ShowWarning(LocaliseText(QStringLiteral("Help file ")) + '"' + file + '"' +
                LocaliseText(QStringLiteral(" not found.")));
}

void TFrmMain::ShowLog() {
  const QString file = SchedulerLogFileName();
  if (QFileInfo::exists(file))
    ShellOpen(file);
  else
    ShowError(LocaliseText(QStringLiteral("Log file ")) + '"' + file + '"' +
              LocaliseText(QStringLiteral(" not found!")));
}
