#pragma once
// The Manager's main window: the header with the kind, the quick-access buttons, the
// writer box and the capacity bar; the project panel and the file explorer side by
// side; the menus and the status bar. It is a view over TManagerMain; the components
// keep their names, which the settings and translations address.

#include <QMainWindow>
#include <memory>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/core/ManagerWriters.h"

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class QTimer;
class QWidget;
class TAudioPreview;
class TFrm_AudiotrackSelection;
class TFrm_MultisessionDiscSelection;
class Tfrm_Progress;
class TQelDialogManager;
class TfrmTrigger;
class TCmdLine;
class TFenwixProject;
class TFenwixSettings;
class TLocaliser;
class TQelTrayUpdater;
class TRunningInstanceListener;
class TProjectTrees;
class TExplorerFit;
class TShellInfoHolder;
class TQelStackedProgressBar;

class TFrm_ManagerMain : public QMainWindow, public IManagerMainView {
 public:
  TFrm_ManagerMain(TFenwixSettings& settings, TFenwixProject& project, QWidget* parent = nullptr);
  ~TFrm_ManagerMain() override;

  TManagerMain& Main() { return *FMain; }
  TManagerWriters& Writers() { return *FWriters; }
  // The first activation runs the command line once (later calls do nothing).
  void ApplicationActivated(const TCmdLine& cmdLine);
  // Every action of ActionManager1, in list order.
  QList<QAction*> Actions() const;
  // The quick-access assignment of the settings, applied to the toolbar's buttons.
  void ApplyQuickAccess();

  // IManagerMainView
  bool AskProjectKind(std::uint8_t& kind) override;
  void QuitApplication() override;
  void ShowSkippedFiles(const QString& caption, const QString& message, const QStringList& files) override;
  void PutSettings(const TFenwixSettings& settings) override;
  void ProjectKindSetUp() override;
  void DisplayFolderContent() override;
  void ShowProjectDetails(const TProjectDetails& details) override;
  bool ScanProgress(TGenericProgressOp op, double progress) override;
  void ShowHint(const QString& text) override;
  void ShowError(const QString& caption, const QString& message, const QString& reason) override;
  int DisplayDialog(const QString& key) override;
  int AskAudioTrack(const QString& fileName) override;
  QString AskFileName(const TFileQuestion& question) override;
  int AskSaveChanges(const QString& question) override;
  void ShowMessage(const QString& text) override;
  bool AskMultisessionDisc() override;
  void ShowWriterList(const TWriterList& list) override;
  void ShowSpeeds(const QStringList& speeds, int index) override;
  void ShowDiscStatus(const QString& html) override;
  void EnableWriterTools(bool speeds, bool refresh, bool poll) override;
  void ShowWriterBalloon(const QString& header, const QString& body, int picture) override;

  TQelDialogManager& DialogManager() { return *QelDialogManager; }
  // The measurements behind the explorer's fit markers (none: no markers).
  void SetShellInfo(TShellInfoHolder* holder);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QAction* MakeAction(const char* name, const char* category, const char* caption, const char* hint);
  void BuildActions();
  void BuildMenus();
  QWidget* BuildHeader();
  // The header's rows: the project's kind and quick buttons, the writers, the capacity.
  QLayout* BuildProjectRow(QWidget* header);
  QLayout* BuildWriterRow(QWidget* header);
  QLayout* BuildCapacityRow(QWidget* header);
  QWidget* BuildBrowsers();
  void BindActions();
  // The writer lines' check marks and pictures, from the entries.
  void MarkWriters();
  void StartProgram(const QString& program);
  void FillTargetSizeBox();
  void PopUpQuickAccessSelector(QToolButton* option);
  void SetExplorerShown(bool shown);
  // The explorer takes half of the window; each folder tree a third of its panel.
  void FormResize();
  void Splitter_BrowsersMoved();
  void AddFiles();
  void AddFolder();
  void UpdateActions();
  void SetUpProjectTreeCommands();
  // A drag over or a drop on one of the project trees; false for other events.
  bool ProjectTreeDragDrop(QTreeView& tree, QEvent* event);
  void PopUpProjectTreeMenu(QTreeView& tree, const QPoint& at);
  void DeleteSelected(QTreeView& tree);
  // The explorer list's balloon for the marker under the mouse, once per item.
  void ExplorerBalloon(const QPoint& at);
  void CancelExplorerBalloon();

  TFenwixSettings& FSettings;
  TFenwixProject& FProject;
  // Before the controller, which uses it until its end.
  std::unique_ptr<TManagerWriters> FWriters;
  std::unique_ptr<TManagerMain> FMain;
  std::unique_ptr<TProjectTrees> FTrees;
  std::unique_ptr<TExplorerFit> FExplorerFit;
  // Ends before the trees, whose file list its panel draws the playing file in.
  std::unique_ptr<TAudioPreview> FPreview;
  int FLastVTHintIndex = -1;

  QObject* ActionManager1 = nullptr;
  QAction *Act_NewProject = nullptr, *Act_OpenProject = nullptr, *Act_SaveProject = nullptr,
          *Act_SaveProjectAs = nullptr, *Act_ExitProgram = nullptr, *Act_AddFiles = nullptr, *Act_AddFolder = nullptr,
          *Act_GeneralSettings = nullptr, *Act_StartWrite = nullptr, *Act_EraseDisk = nullptr,
          *Act_RetrieveFileDepot = nullptr, *Act_ClearFileDepot = nullptr, *Act_Browser_Horizontal = nullptr,
          *Act_Browser_Vertical = nullptr, *Act_ShowFileExplorer = nullptr, *Act_CheckForUpdate = nullptr,
          *Act_ShowLog = nullptr, *Act_OnlineHelp = nullptr, *Act_About = nullptr;
  QMenu* PM_QuickAccessButtonsSelector = nullptr;
  QMenu* PM_SortBy = nullptr;

  QLabel* Img_ProjectType = nullptr;
  QLabel* Lb_ProjectType = nullptr;
  QToolBar* TB_QuickAccessButtons = nullptr;
  QList<QToolButton*> FQuickButtons;
  QLabel* Lb_DiscStatus = nullptr;
  QToolButton* Cb_RefreshWriters = nullptr;
  QComboBox* cb_Writers = nullptr;
  QComboBox* CB_WriteSpeeds = nullptr;
  TQelStackedProgressBar* CapacityBar = nullptr;
  QComboBox* CB_ProjectTargetSize = nullptr;
  QComboBox* Aud_MP3ConversionBitrate = nullptr;
  QLabel* Lb_MP3ConversionBitrate = nullptr;
  QTimer* PollTimer = nullptr;
  TQelDialogManager* QelDialogManager = nullptr;
  TFrm_MultisessionDiscSelection* FMultisessionDialog = nullptr;
  TfrmTrigger* FTrigger = nullptr;

  QWidget* Pnl_Browsers = nullptr;
  QSplitter* Splitter_Browsers = nullptr;
  QSplitter* FProjectSplit = nullptr;
  QSplitter* FShellSplit = nullptr;
  QWidget* Pnl_Project = nullptr;
  QTreeView* vst_Folders = nullptr;
  QTreeView* vst_Files = nullptr;
  QWidget* Pnl_AudioPlayer = nullptr;
  QWidget* Pnl_FileExplorer = nullptr;
  QLineEdit* ShellAddressBar = nullptr;
  QTreeView* VET = nullptr;
  QTreeView* VEL = nullptr;
  QFileSystemModel* FShellFolders = nullptr;
  QFileSystemModel* FShellFiles = nullptr;
  // The folder the explorer browsed to, until its tree shows it.
  QString FShellTarget;
  QLabel* FStatusPanel0 = nullptr;
  QLabel* FStatusPanel1 = nullptr;
  TLocaliser* Localiser = nullptr;
  TQelTrayUpdater* QelTrayUpdater = nullptr;
  TRunningInstanceListener* FRunningInstance = nullptr;
  bool FFillingTargetSizes = false;
  // A name is being given through a view's editor.
  bool FRenaming = false;
  Tfrm_Progress* FProgress = nullptr;
  TFrm_AudiotrackSelection* FAudiotrackSelection = nullptr;
};
