#include "apps/manager/window/FrmManagerMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include <QProcess>
#include <QStyle>
#include <QStyledItemDelegate>

#include "apps/launch/RunningInstance.h"
#include "apps/launch/window/WindowForward.h"
#include "apps/manager/core/FileListColumns.h"
#include "apps/manager/core/TargetSizeRows.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/AudioPlayerPanel.h"
#include "apps/manager/window/AudioPreview.h"
#include "apps/manager/window/ExplorerFit.h"
#include "apps/manager/window/ExplorerMarkerDelegate.h"
#include "apps/manager/window/FrmAbout.h"
#include "apps/manager/window/FrmAudiotrackSelection.h"
#include "apps/manager/window/FrmInvalidFiles.h"
#include "apps/manager/window/FrmMultisessionDiscSelection.h"
#include "apps/manager/window/FrmProgress.h"
#include "apps/manager/window/FrmProjectType.h"
#include "apps/manager/window/FrmTrigger.h"
#include "apps/manager/window/ManagerDialogs.h"
#include "apps/manager/window/ProjectTrees.h"
#include "apps/manager/window/ShellDrop.h"
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include "apps/updater/window/QelTrayUpdater.h"
#include "foundation/controls/ScreenPlacement.h"
#include "apps/views/WriterComboBox.h"
#include "foundation/controls/QelDialogManager.h"
#include "foundation/controls/QelStackedProgressBar.h"
#include "foundation/controls/ShellOpen.h"
#include "foundation/settings/ProgramPaths.h"
#include "apps/manager/project/ExtensionFilter.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/log/MainLogLocation.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/settings/QelProduct.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/Format.h"

namespace {

// How long a balloon stays.
constexpr int kHintPauseMs = 10000;

template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

}  // namespace

TFrm_ManagerMain::TFrm_ManagerMain(TFenwixSettings& settings, TFenwixProject& project, QWidget* parent)
    : QMainWindow(parent), FSettings(settings), FProject(project) {
  setObjectName(QStringLiteral("Frm_ManagerMain"));
  setWindowTitle(QStringLiteral("Fenwix Manager"));
  resize(1000, 700);
  // In the middle of the screen, set here rather than left to the window manager, so
  // that the kind chooser opening at start-up is centred on where the window really is.
  PlaceCentred(*this);
  BuildActions();
  BuildMenus();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->addWidget(BuildHeader());
  layout->addWidget(BuildBrowsers(), 1);
  setCentralWidget(central);
  setStatusBar(Named(new QStatusBar(this), "StatusBar"));
  FStatusPanel0 = new QLabel(this);
  FStatusPanel1 = new QLabel(this);
  statusBar()->addWidget(FStatusPanel0, 1);
  statusBar()->addWidget(FStatusPanel1, 1);
  statusBar()->setMouseTracking(true);
  statusBar()->installEventFilter(this);

  Localiser = Named(new TLocaliser(this), "Localiser");
  Localiser->folder_name = QStringLiteral("lang");
  Localiser->file_prefix = QStringLiteral("Manager_");
  Localiser->reg_key = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\Manager");
  Localiser->Loaded();

  QelDialogManager = Named(new TQelDialogManager(this), "QelDialogManager");
  QelDialogManager->ApplicationRegistryPath = QStringLiteral("Software\\Qel\\Fenwix\\5.0\\Manager\\");
  QelDialogManager->ParentWidget = this;
  AddManagerDialogs(*QelDialogManager);
  QelTrayUpdater = Named(new TQelTrayUpdater(this), "QelTrayUpdater");
  // Starter brings this window forward instead of starting a second Manager.
  FRunningInstance = new TRunningInstanceListener(
      QStringLiteral("Manager"), [this] { BringWindowForward(this); }, this);
  PollTimer = Named(new QTimer(this), "PollTimer");
  PollTimer->setInterval(3000);

  FTrees = std::make_unique<TProjectTrees>(FProject, *vst_Folders, *vst_Files,
                                           [this](TManagerBaseEntry& entry, const QString& name) {
                                             // The views redisplay once the editor has closed.
                                             FRenaming = true;
                                             const bool renamed = FMain->RenameEntry(entry, name);
                                             FRenaming = false;
                                             return renamed;
                                           });
  FPreview = std::make_unique<TAudioPreview>();
  new TAudioPlayerPanel(*FPreview, *vst_Files, FTrees->FileListModel(), *Pnl_AudioPlayer);
  FWriters = std::make_unique<TManagerWriters>(FSettings, FProject, *this);
  FMain = std::make_unique<TManagerMain>(FSettings, FProject, *this);
  FMain->SetWriters(FWriters.get());
  FWriters->SetMain(FMain.get());
  FTrigger = new TfrmTrigger(FProject, this);
  FProgress = new Tfrm_Progress(this);
  FAudiotrackSelection = new TFrm_AudiotrackSelection(this);
  FProject.OnFoundFileDoublon = [this](const TManagerBaseEntry& entry, const QString& suggested,
                                       TFileCompareResult diff, TFileDuplicatePolicySet& policy) {
    policy = FTrigger->Execute(entry, suggested, diff);
  };
  BindActions();
  SetUpProjectTreeCommands();
  UpdateActions();
}

TFrm_ManagerMain::~TFrm_ManagerMain() {
  // The writers' scan ends before the controller it reports to.
  FWriters->SetMain(nullptr);
  FProject.OnFoundFileDoublon = nullptr;
}

QAction* TFrm_ManagerMain::MakeAction(const char* name, const char* category, const char* caption, const char* hint) {
  auto* action = Named(new QAction(LocaliseText(caption), ActionManager1), name);
  action->setProperty("Category", QString::fromLatin1(category));
  if (hint) {
    action->setToolTip(LocaliseText(hint));
    action->setStatusTip(LocaliseText(hint));
  }
  return action;
}

void TFrm_ManagerMain::BuildActions() {
  ActionManager1 = Named(new QObject(this), "ActionManager1");
  Act_NewProject = MakeAction("Act_NewProject", "File", "New project", "Create a new project");
  Act_OpenProject = MakeAction("Act_OpenProject", "File", "Open Project", "Open an existing project");
  Act_SaveProject = MakeAction("Act_SaveProject", "File", "Save project", "Save current project");
  Act_SaveProjectAs =
      MakeAction("Act_SaveProjectAs", "File", "Save project as", "Save current project with a new name");
  Act_ExitProgram = MakeAction("Act_ExitProgram", "File", "E&xit", "Quits the application");
  Act_AddFiles = MakeAction("Act_AddFiles", "File", "Add file(s)", "Add file(s) to current project");
  Act_AddFolder = MakeAction("Act_AddFolder", "File", "Add folder", "Add a folder to current project");
  Act_GeneralSettings = MakeAction("Act_GeneralSettings", "Tools", "Settings", "Change general settings");
  Act_StartWrite = MakeAction("Act_StartWrite", "Tools", "Burn!", "Write current project");
  Act_EraseDisk = MakeAction("Act_EraseDisk", "Tools", "Erase a disk", "Erase or format a rewritable media");
  Act_RetrieveFileDepot =
      MakeAction("Act_RetrieveFileDepot", "Tools", "Get file depot", "Check fi FenwixDVD file depot contain files");
  Act_ClearFileDepot = MakeAction("Act_ClearFileDepot", "Tools", "Clear file depot", nullptr);
  Act_Browser_Horizontal =
      MakeAction("Act_Browser_Horizontal", "Tools", "Tile horizontally", "Tile windows horizontally");
  Act_Browser_Vertical = MakeAction("Act_Browser_Vertical", "Tools", "Tile vertically", "Tile windows vertically");
  Act_ShowFileExplorer =
      MakeAction("Act_ShowFileExplorer", "Tools", "Hide file explorer", "Show/hide the file explorer windows");
  // No tick: the caption names what a click does, and a ticked "Hide" reads as hidden.
  Act_CheckForUpdate =
      MakeAction("Act_CheckForUpdate", "Help", "Check for update", "Check if a new software version is available");
  Act_ShowLog = MakeAction("Act_ShowLog", "Help", "Open log", "Open write engine log to see last burn process events");
  Act_OnlineHelp = MakeAction("Act_OnlineHelp", "Help", "Online help", "Access to Qel online help");
  Act_About = MakeAction("Act_About", "Help", "About...", "Show general software informations");
}

QList<QAction*> TFrm_ManagerMain::Actions() const {
  return ActionManager1->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
}

void TFrm_ManagerMain::BuildMenus() {
  QMenuBar* bar = Named(new QMenuBar(this), "AdvMainMenu1");
  setMenuBar(bar);
  QMenu* file = bar->addMenu(LocaliseText("File"));
  QMenu* project = file->addMenu(LocaliseText("Project"));
  project->addActions({Act_NewProject, Act_OpenProject, Act_SaveProject, Act_SaveProjectAs});
  file->addActions({Act_AddFiles, Act_AddFolder, Act_ExitProgram});
  QMenu* tools = bar->addMenu(LocaliseText("Tools"));
  tools->addActions({Act_EraseDisk, Act_GeneralSettings, Act_ShowLog});
  tools->addMenu(LocaliseText("File depot"))->addActions({Act_RetrieveFileDepot, Act_ClearFileDepot});
  tools->addMenu(LocaliseText("Arrange browsers"))->addActions({Act_Browser_Horizontal, Act_Browser_Vertical});
  tools->addAction(Act_ShowFileExplorer);
  bar->addMenu(LocaliseText("Help"))->addActions({Act_CheckForUpdate, Act_OnlineHelp, Act_About});

  PM_QuickAccessButtonsSelector = Named(new QMenu(this), "PM_QuickAccessButtonsSelector");
  PM_SortBy = Named(new QMenu(this), "PM_SortBy");
  for (const char* item :
       {"Sort by Name", "Sort by Type", "Sort by Size", "Sort by Duration", "Sort by Date", "Sort by bitrate"})
    PM_SortBy->addAction(LocaliseText(item));
}

QWidget* TFrm_ManagerMain::BuildHeader() {
  auto* header = Named(new QWidget(this), "Pnl_Header");
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(BuildProjectRow(header));
  layout->addLayout(BuildWriterRow(header));
  layout->addLayout(BuildCapacityRow(header));
  return header;
}

QLayout* TFrm_ManagerMain::BuildProjectRow(QWidget* header) {
  auto* top = new QHBoxLayout;
  Img_ProjectType = Named(new QLabel(header), "Img_ProjectType");
  Img_ProjectType->setFixedSize(70, 70);
  Img_ProjectType->setAlignment(Qt::AlignCenter);
  Img_ProjectType->setFrameShape(QFrame::StyledPanel);
  Img_ProjectType->setWordWrap(true);
  // The kind's short name stands in for its picture: long names fit in the square.
  QFont small = Img_ProjectType->font();
  small.setPointSize(std::max(6, small.pointSize() - 2));
  Img_ProjectType->setFont(small);
  top->addWidget(Img_ProjectType);
  Lb_ProjectType = Named(new QLabel(header), "Lb_ProjectType");
  QFont big = Lb_ProjectType->font();
  big.setBold(true);
  big.setPointSize(12);
  Lb_ProjectType->setFont(big);
  // A long title wraps instead of widening the window.
  Lb_ProjectType->setWordWrap(true);
  Lb_ProjectType->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(Lb_ProjectType, 1);
  TB_QuickAccessButtons = Named(new QToolBar(LocaliseText("Quick access buttons"), header), "TB_QuickAccessButtons");
  TB_QuickAccessButtons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  const QList<QAction*> formActions{Act_AddFiles,    Act_AddFolder,       Act_SaveProject,
                                    Act_OpenProject, Act_GeneralSettings, Act_StartWrite};
  for (int i = 0; i < QUICK_ACCESS_BUTTONS; ++i) {
    auto* button = new QToolButton(TB_QuickAccessButtons);
    button->setObjectName(QStringLiteral("QuickAccessButton%1").arg(i));
    button->setDefaultAction(formActions[i]);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TB_QuickAccessButtons->addWidget(button);
    FQuickButtons << button;
  }
  auto* option = Named(new QToolButton(TB_QuickAccessButtons), "TB_QuickAccessButtonsOption");
  option->setText(QStringLiteral("\u25BE"));
  option->setToolTip(LocaliseText("Assign quick access buttons"));
  connect(option, &QToolButton::clicked, this, [this, option] { PopUpQuickAccessSelector(option); });
  TB_QuickAccessButtons->addWidget(option);
  top->addWidget(TB_QuickAccessButtons);
  return top;
}

QLayout* TFrm_ManagerMain::BuildWriterRow(QWidget* header) {
  auto* writers = new QHBoxLayout;
  Lb_DiscStatus = Named(new QLabel(header), "Lb_DiscStatus");
  Lb_DiscStatus->setTextFormat(Qt::RichText);
  Lb_DiscStatus->setMinimumWidth(200);
  writers->addWidget(Lb_DiscStatus, 1);
  Cb_RefreshWriters = Named(new QToolButton(header), "Cb_RefreshWriters");
  Cb_RefreshWriters->setText(QStringLiteral("\u21BB"));
  Cb_RefreshWriters->setToolTip(LocaliseText("Refresh writer list"));
  connect(Cb_RefreshWriters, &QToolButton::clicked, this, [this] { FWriters->PopulateWriterList(); });
  writers->addWidget(Cb_RefreshWriters);
  cb_Writers = Named(new QComboBox(header), "cb_Writers");
  cb_Writers->setMinimumWidth(260);
  // Draws the check marks of the writers chosen when several may be.
  cb_Writers->setItemDelegate(new QStyledItemDelegate(cb_Writers));
  cb_Writers->installEventFilter(this);
  connect(cb_Writers, &QComboBox::activated, this, [this](int index) {
    FWriters->WriterChosen(index);
    MarkWriters();
    FWriters->ShowWriterHint();
  });
  writers->addWidget(cb_Writers, 1);
  CB_WriteSpeeds = Named(new QComboBox(header), "CB_WriteSpeeds");
  CB_WriteSpeeds->setToolTip(LocaliseText("Select the burn speed"));
  CB_WriteSpeeds->setMinimumWidth(70);
  connect(CB_WriteSpeeds, &QComboBox::activated, this, [this](int index) { FWriters->SpeedChosen(index); });
  writers->addWidget(CB_WriteSpeeds);
  auto* burn = Named(new QToolButton(header), "Btn_StartWrite");
  burn->setDefaultAction(Act_StartWrite);
  writers->addWidget(burn);
  return writers;
}

QLayout* TFrm_ManagerMain::BuildCapacityRow(QWidget* header) {
  auto* capacity = new QHBoxLayout;
  CapacityBar = Named(new TQelStackedProgressBar(header), "CapacityBar");
  CapacityBar->SetReflectionSize(4);
  CapacityBar->SetReflectionOpacityStart(100);
  CapacityBar->SetReflectionAxis(2);
  QFont bold = CapacityBar->font();
  bold.setBold(true);
  bold.setPointSize(9);
  CapacityBar->setFont(bold);
  CapacityBar->setMinimumHeight(28);
  CapacityBar->Sections().Add();
  CapacityBar->Sections().Add();
  capacity->addWidget(CapacityBar, 1);
  CB_ProjectTargetSize = Named(new QComboBox(header), "CB_ProjectTargetSize");
  CB_ProjectTargetSize->setToolTip(LocaliseText("Select the project target size"));
  CB_ProjectTargetSize->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(CB_ProjectTargetSize, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!FFillingTargetSizes) FMain->SetTargetSizeIndex(index);
  });
  capacity->addWidget(CB_ProjectTargetSize);
  Lb_MP3ConversionBitrate = Named(new QLabel(LocaliseText("MP3 bitrate:"), header), "Lb_MP3ConversionBitrate");
  capacity->addWidget(Lb_MP3ConversionBitrate);
  Aud_MP3ConversionBitrate = Named(new QComboBox(header), "Aud_MP3ConversionBitrate");
  for (const char* item : {"Normal (128Kbs)", "Good (192Kbs)", "High (224Kbs)", "Best (320Kbs)"})
    Aud_MP3ConversionBitrate->addItem(LocaliseText(item));
  Aud_MP3ConversionBitrate->setCurrentIndex(1);
  connect(Aud_MP3ConversionBitrate, &QComboBox::activated, this,
          [this](int index) { FMain->SetMP3ConversionBitrate(index); });
  capacity->addWidget(Aud_MP3ConversionBitrate);
  // Only an MP3 disc shows them, once its kind is set up.
  Lb_MP3ConversionBitrate->hide();
  Aud_MP3ConversionBitrate->hide();
  return capacity;
}

QWidget* TFrm_ManagerMain::BuildBrowsers() {
  Pnl_Browsers = Named(new QWidget(this), "Pnl_Browsers");
  auto* layout = new QVBoxLayout(Pnl_Browsers);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter_Browsers = Named(new QSplitter(Qt::Vertical, Pnl_Browsers), "Splitter_Browsers");
  layout->addWidget(Splitter_Browsers);

  Pnl_Project = Named(new QWidget(Splitter_Browsers), "Pnl_Project");
  auto* projectLayout = new QVBoxLayout(Pnl_Project);
  projectLayout->setContentsMargins(0, 0, 0, 0);
  FProjectSplit = new QSplitter(Qt::Horizontal, Pnl_Project);
  vst_Folders = Named(new QTreeView(FProjectSplit), "vst_Folders");
  vst_Files = Named(new QTreeView(FProjectSplit), "vst_Files");
  projectLayout->addWidget(FProjectSplit, 1);
  Pnl_AudioPlayer = Named(new QWidget(Pnl_Project), "Pnl_AudioPlayer");
  Pnl_AudioPlayer->hide();
  projectLayout->addWidget(Pnl_AudioPlayer);

  Pnl_FileExplorer = Named(new QWidget(Splitter_Browsers), "Pnl_FileExplorer");
  auto* explorerLayout = new QVBoxLayout(Pnl_FileExplorer);
  explorerLayout->setContentsMargins(0, 0, 0, 0);
  ShellAddressBar = Named(new QLineEdit(Pnl_FileExplorer), "ShellAddressBar");
  explorerLayout->addWidget(ShellAddressBar);
  FShellSplit = new QSplitter(Qt::Horizontal, Pnl_FileExplorer);
  auto* shellSplit = FShellSplit;
  FShellFolders = new QFileSystemModel(this);
  FShellFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  FShellFiles = new QFileSystemModel(this);
  FShellFiles->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
  VET = Named(new QTreeView(shellSplit), "VET");
  VET->setModel(FShellFolders);
  for (int c = 1; c < FShellFolders->columnCount(); ++c) VET->hideColumn(c);
  VET->header()->hide();
  VEL = Named(new QTreeView(shellSplit), "VEL");
  VEL->setModel(FShellFiles);
  VEL->setRootIsDecorated(false);
  VEL->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VEL->setDragEnabled(true);
  FExplorerFit = std::make_unique<TExplorerFit>(FProject, [this] { return FMain ? FMain->UserTargetSize() : 0; });
  VEL->setItemDelegate(new TExplorerMarkerDelegate(*FExplorerFit, *FShellFiles, VEL));
  VEL->viewport()->setMouseTracking(true);
  VEL->viewport()->installEventFilter(this);
  // Leaving the list for these cancels its balloon.
  for (QWidget* other : {static_cast<QWidget*>(VET->viewport()), static_cast<QWidget*>(ShellAddressBar)}) {
    other->setMouseTracking(true);
    other->installEventFilter(this);
  }
  explorerLayout->addWidget(shellSplit, 1);
  const auto browse = [this](const QString& path) {
    FShellFolders->setRootPath(QStringLiteral("/"));
    VET->setCurrentIndex(FShellFolders->index(path));
    VET->scrollTo(VET->currentIndex());
    FShellTarget = path;
    VEL->setRootIndex(FShellFiles->setRootPath(path));
    if (ShellAddressBar->text() != path) ShellAddressBar->setText(path);
  };
  connect(VET, &QTreeView::clicked, this, [this, browse](const QModelIndex& i) { browse(FShellFolders->filePath(i)); });
  connect(ShellAddressBar, &QLineEdit::returnPressed, this, [this, browse] { browse(ShellAddressBar->text()); });
  connect(VEL, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& i) { FMain->AddPaths({FShellFiles->filePath(i)}, &FTrees->CurrentFolder()); });
  FShellFolders->setRootPath(QStringLiteral("/"));
  VET->setRootIndex(FShellFolders->index(QStringLiteral("/")));
  // The folders load and sort in the background: the tree follows the folder browsed to
  // until the user takes the tree in hand.
  const auto follow = [this] {
    if (FShellTarget.isEmpty() || !VET->isVisible()) return;
    const QModelIndex index = FShellFolders->index(FShellTarget);
    VET->setCurrentIndex(index);
    VET->scrollTo(index, QAbstractItemView::PositionAtCenter);
  };
  connect(FShellFolders, &QFileSystemModel::directoryLoaded, this, follow);
  connect(FShellFolders, &QAbstractItemModel::layoutChanged, this, follow);
  connect(VET->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { FShellTarget.clear(); });
  VEL->setColumnWidth(0, 220);
  browse(QDir::homePath());
  return Pnl_Browsers;
}

void TFrm_ManagerMain::BindActions() {
  for (QAction* a : Actions()) addAction(a);
  connect(Act_ExitProgram, &QAction::triggered, this, &QWidget::close);
  connect(Act_AddFiles, &QAction::triggered, this, [this] { AddFiles(); });
  connect(Act_AddFolder, &QAction::triggered, this, [this] { AddFolder(); });
  connect(Act_StartWrite, &QAction::triggered, this, [this] { FMain->Burn(); });
  connect(Act_NewProject, &QAction::triggered, this, [this] { FMain->NewProject(); });
  connect(Act_OpenProject, &QAction::triggered, this, [this] { FMain->OpenProjectFile(); });
  connect(Act_SaveProject, &QAction::triggered, this, [this] { FMain->SaveProjectAs(); });
  connect(Act_SaveProjectAs, &QAction::triggered, this, [this] { FMain->SaveProjectAs(); });
  connect(Act_GeneralSettings, &QAction::triggered, this, [this] {
    FSettings.Save();
    StartProgram(GetTunerPath());
    FSettings.LoadFromRegistry();
    cb_Writers->update();
  });
  connect(Act_EraseDisk, &QAction::triggered, this, [this] { StartProgram(GetEraserPath()); });
  // The help page lives on the maker's site, whose address is a setting like every host.
  connect(Act_OnlineHelp, &QAction::triggered, this,
          [] { ShellOpen(GetQelSiteAddress() + QStringLiteral("/tutorial.php?from=MANAGER_5&autodetectlang=1")); });
  connect(Act_About, &QAction::triggered, this, [this] { TFrm_About(this).Execute(); });
  connect(Act_CheckForUpdate, &QAction::triggered, this, [this] { QelTrayUpdater->CheckForUpdate(true); });
  connect(PollTimer, &QTimer::timeout, this, [this] { FWriters->PollTimerTimer(); });
  // The engine's log, where Tarvex writes it; nothing to open before a first run.
  connect(Act_ShowLog, &QAction::triggered, this, [] {
    if (const QString log = MainLogFileName(); QFileInfo::exists(log))
      QDesktopServices::openUrl(QUrl::fromLocalFile(log));
  });
  connect(Act_Browser_Horizontal, &QAction::triggered, this, [this] {
    Splitter_Browsers->setOrientation(Qt::Vertical);
    FormResize();
  });
  connect(Act_Browser_Vertical, &QAction::triggered, this, [this] {
    Splitter_Browsers->setOrientation(Qt::Horizontal);
    FormResize();
  });
  connect(Splitter_Browsers, &QSplitter::splitterMoved, this, [this] { Splitter_BrowsersMoved(); });
  connect(Act_ShowFileExplorer, &QAction::triggered, this,
          [this] { SetExplorerShown(!Pnl_FileExplorer->isVisibleTo(this)); });
}

void TFrm_ManagerMain::SetExplorerShown(bool shown) {
  Pnl_FileExplorer->setVisible(shown);
  Act_ShowFileExplorer->setText(shown ? LocaliseText("Hide file explorer") : LocaliseText("Show file explorer"));
  FormResize();
}

namespace {

// first gets part of the splitter's length along its orientation, the second the rest.
void Share(QSplitter& splitter, int part, int whole) {
  splitter.setSizes({part, std::max(0, whole - part - splitter.handleWidth())});
}

}  // namespace

void TFrm_ManagerMain::Splitter_BrowsersMoved() {
  if (vst_Folders->isVisibleTo(this)) Share(*FProjectSplit, Pnl_Project->width() / 3, Pnl_Project->width());
  Share(*FShellSplit, Pnl_FileExplorer->width() / 3, Pnl_FileExplorer->width());
}

void TFrm_ManagerMain::FormResize() {
  if (Pnl_FileExplorer->isVisibleTo(this)) {
    const bool right = Splitter_Browsers->orientation() == Qt::Horizontal;
    const int whole = right ? Splitter_Browsers->width() : Splitter_Browsers->height();
    // The explorer is the second pane: it takes half, the project the rest.
    Share(*Splitter_Browsers, whole - whole / 2 - Splitter_Browsers->handleWidth(), whole);
  }
  Splitter_BrowsersMoved();
}

void TFrm_ManagerMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Once the layouts have given the panels their new sizes.
  QTimer::singleShot(0, this, [this] { FormResize(); });
}

void TFrm_ManagerMain::ApplicationActivated(const TCmdLine& cmdLine) { FMain->ApplicationActivated(cmdLine); }

void TFrm_ManagerMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ApplyQuickAccess();
  // A tree that was hidden did not scroll: the explorer's folder is shown once the
  // window is laid out.
  QTimer::singleShot(0, this, [this] { VET->scrollTo(VET->currentIndex(), QAbstractItemView::PositionAtCenter); });
}

void TFrm_ManagerMain::ApplyQuickAccess() {
  QStringList names;
  for (QAction* a : Actions()) names << a->objectName();
  const auto assignment = FMain->QuickAccessAssignment(names);
  for (int i = 0; i < QUICK_ACCESS_BUTTONS; ++i) {
    const QString& name = assignment[static_cast<std::size_t>(i)];
    if (name.isEmpty()) continue;
    if (auto* action = ActionManager1->findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
      FQuickButtons[i]->setDefaultAction(action);
  }
}

void TFrm_ManagerMain::PopUpQuickAccessSelector(QToolButton* option) {
  QMenu* menu = PM_QuickAccessButtonsSelector;
  menu->clear();
  for (int i = 0; i < QUICK_ACCESS_BUTTONS; ++i) {
    QMenu* button = menu->addMenu(Format(LocaliseText("Button %d"), {i + 1}));
    for (QAction* action : Actions()) {
      if (!action->isVisible()) continue;
      QAction* item = button->addAction(action->text());
      item->setCheckable(true);
      item->setChecked(FQuickButtons[i]->defaultAction() == action);
      connect(item, &QAction::triggered, this, [this, i, action] {
        FQuickButtons[i]->setDefaultAction(action);
        FMain->AssignQuickAccess(i, action->objectName());
      });
    }
  }
  menu->popup(option->mapToGlobal(QPoint(0, option->height())));
}

bool TFrm_ManagerMain::AskProjectKind(std::uint8_t& kind) {
  TfrmProjectType chooser(
      FSettings,
      [this]() -> std::optional<std::uint8_t> {
        FMain->OpenProjectFile();
        if (FProject.ProjectMode() == PROJECT_KIND_ASK) return std::nullopt;
        return FProject.ProjectMode();
      },
      this);
  return chooser.Execute(kind);
}

void TFrm_ManagerMain::QuitApplication() {
  // After the current event: the chooser may be cancelled before the loop runs.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TFrm_ManagerMain::ShowSkippedFiles(const QString& caption, const QString& message, const QStringList& files) {
  TFrm_InvalidFiles(this).Execute(files, caption, message);
}

void TFrm_ManagerMain::PutSettings(const TFenwixSettings& settings) { settings.PutToComp(this); }

void TFrm_ManagerMain::ProjectKindSetUp() {
  const std::uint8_t kind = FProject.ProjectMode();
  FTrees->FillFolders();
  vst_Folders->setVisible(kind != PROJECT_KIND_AUDIOCD);
  Pnl_AudioPlayer->setVisible(FProject.KindInfo().Audio);
  for (const char* name : {"AudioTB_Up", "AudioTB_Down"})
    if (auto* button = Pnl_AudioPlayer->findChild<QWidget*>(QLatin1String(name)))
      button->setVisible(kind == PROJECT_KIND_AUDIOCD);
  Aud_MP3ConversionBitrate->setVisible(kind == PROJECT_KIND_AUDIOMP3);
  Lb_MP3ConversionBitrate->setVisible(kind == PROJECT_KIND_AUDIOMP3);
  if (kind == PROJECT_KIND_AUDIOMP3) FMain->SetMP3ConversionBitrate(Aud_MP3ConversionBitrate->currentIndex());
  for (int c = 0; c < FLC_Count; ++c) vst_Files->setColumnHidden(c, !FileListColumnShown(kind, c));
  // The kind's picture: its short name until the pictures exist.
  Img_ProjectType->setText(FProject.ProjectModeDescription());
  Lb_ProjectType->setText(FProject.ProjectModeTitle());
  Lb_ProjectType->setToolTip(FProject.ProjectModeDescription());
  UpdateActions();
  // The folder tree may have come back: the panes take their shares again.
  FormResize();
}

void TFrm_ManagerMain::UpdateActions() {
  Act_StartWrite->setEnabled(FMain->BurnAvailable());
  // Not in this version: the file depot.
  Act_RetrieveFileDepot->setEnabled(false);
  Act_ClearFileDepot->setEnabled(false);
}

void TFrm_ManagerMain::StartProgram(const QString& program) {
  if (!program.isEmpty() && !QProcess::startDetached(program, {}))
    ShowError(LocaliseText("Program not started"), Format(LocaliseText("\"%s\" could not be started."), {program}),
              QString());
}

void TFrm_ManagerMain::ShowWriterList(const TWriterList& list) {
  const QSignalBlocker block(cb_Writers);
  ::ShowWriterList(*cb_Writers, list);
  MarkWriters();
  if (FMultisessionDialog) FMultisessionDialog->ShowWriterList(list);
}

void TFrm_ManagerMain::MarkWriters() {
  TMediaInfosHolder& holder = FWriters->Holder();
  if (holder.DeviceParsing() || cb_Writers->count() != holder.Count()) return;
  const bool checkable = FSettings.We_EnableMultiInstance();
  for (int i = 0; i < holder.Count(); ++i) {
    const TMediaInfos& entry = *holder.GetMediaInfos(i);
    const TMediaInsertedDetails& details = entry.MediaInsertedDetails();
    const QStyle::StandardPixmap picture = entry.IsISO()        ? QStyle::SP_DriveHDIcon
                                           : details.Suitable() ? QStyle::SP_DriveCDIcon
                                                                : QStyle::SP_MessageBoxWarning;
    cb_Writers->setItemIcon(i, style()->standardIcon(picture));
    cb_Writers->setItemData(i, checkable ? QVariant(entry.Selected() ? Qt::Checked : Qt::Unchecked) : QVariant(),
                            Qt::CheckStateRole);
  }
}

void TFrm_ManagerMain::ShowSpeeds(const QStringList& speeds, int index) {
  const QSignalBlocker block(CB_WriteSpeeds);
  CB_WriteSpeeds->clear();
  CB_WriteSpeeds->addItems(speeds);
  CB_WriteSpeeds->setCurrentIndex(index);
  CB_WriteSpeeds->setEnabled(!speeds.isEmpty());
}

void TFrm_ManagerMain::ShowDiscStatus(const QString& html) { Lb_DiscStatus->setText(html); }

void TFrm_ManagerMain::EnableWriterTools(bool speeds, bool refresh, bool poll) {
  CB_WriteSpeeds->setEnabled(speeds);
  Cb_RefreshWriters->setEnabled(refresh && cb_Writers->isEnabled());
  if (poll)
    PollTimer->start();
  else
    PollTimer->stop();
}

void TFrm_ManagerMain::ShowWriterBalloon(const QString& header, const QString& body, int) {
  if (cb_Writers->view()->isVisible()) return;
  const auto html = [](const QString& text) {
    return text.trimmed().toHtmlEscaped().replace(QLatin1Char('\n'), "<br>");
  };
  const QString text = QStringLiteral("<b>%1</b>").arg(html(header)) +
                       (body.trimmed().isEmpty() ? QString() : QStringLiteral("<br>") + html(body));
  QToolTip::showText(cb_Writers->mapToGlobal(QPoint(0, cb_Writers->height())), text, cb_Writers, {}, kHintPauseMs);
}

void TFrm_ManagerMain::SetUpProjectTreeCommands() {
  for (QTreeView* tree : {vst_Folders, vst_Files}) {
    tree->setSelectionMode(tree == vst_Files ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::SingleSelection);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this, tree](const QPoint& at) { PopUpProjectTreeMenu(*tree, at); });
  }
  connect(vst_Folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { FTrees->DisplayFolderContent(); });
  connect(vst_Files, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    TManagerBaseEntry* entry = FTrees->EntryOf(*vst_Files, index);
    if (entry && entry->IsFolder()) FTrees->SelectFolder(*static_cast<TManagerFolderEntry*>(entry));
  });
}

bool TFrm_ManagerMain::ProjectTreeDragDrop(QTreeView& tree, QEvent* event) {
  const auto internal = [this](const QObject* source) { return source == vst_Files || source == vst_Folders; };
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    auto* drag = static_cast<QDropEvent*>(event);
    if (!drag->mimeData()->hasUrls() && !internal(drag->source())) return false;
    // Nothing moves within a tree into a read-only folder.
    if (drag->source() == &tree && !TManagerMain::Editable(FTrees->CurrentFolder())) {
      drag->ignore();
      return true;
    }
    drag->setDropAction(internal(drag->source()) ? Qt::MoveAction : Qt::CopyAction);
    drag->accept();
    return true;
  }
  if (event->type() != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QModelIndex index = tree.indexAt(drop->position().toPoint());
  TManagerBaseEntry* target = index.isValid() ? FTrees->EntryOf(tree, index) : &FTrees->CurrentFolder();
  if (!target) return true;
  if (auto* source = qobject_cast<QTreeView*>(drop->source()); internal(source)) {
    FMain->MoveEntriesTo(FTrees->SelectedEntries(*source), target);
  } else {
    FMain->DropPaths(DroppedPaths(*drop->mimeData()), target);
  }
  // Copy, so that the dragging view removes nothing itself.
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  return true;
}

void TFrm_ManagerMain::DeleteSelected(QTreeView& tree) {
  std::vector<TManagerBaseEntry*> entries = FTrees->SelectedEntries(tree);
  if (&tree == vst_Folders) entries = {&FTrees->CurrentFolder()};
  FMain->DeleteEntries(entries);
}

void TFrm_ManagerMain::PopUpProjectTreeMenu(QTreeView& tree, const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName(&tree == vst_Files ? QStringLiteral("PM_Files") : QStringLiteral("PM_Folders"));
  const std::vector<TManagerBaseEntry*> selected = FTrees->SelectedEntries(tree);
  TManagerBaseEntry* entry = FTrees->EntryOf(tree, tree.indexAt(at));
  const bool anyEditable =
      std::any_of(selected.begin(), selected.end(), [](auto* e) { return e->Parent() && TManagerMain::Editable(*e); });
  if (&tree == vst_Files) {
    if (anyEditable)
      connect(menu.addAction(LocaliseText("Delete file(s)")), &QAction::triggered, this,
              [this] { DeleteSelected(*vst_Files); });
    if (selected.size() == 1 && TManagerMain::Editable(*selected[0]))
      connect(menu.addAction(LocaliseText("Rename file")), &QAction::triggered, this,
              [this, e = selected[0]] { FTrees->EditName(*vst_Files, *e); });
    if (selected.size() == 1 && !selected[0]->IsFolder() && QFileInfo::exists(selected[0]->OriginalPath()))
      connect(menu.addAction(LocaliseText("Open file")), &QAction::triggered, this,
              [path = selected[0]->OriginalPath()] { ShellOpen(path); });
  } else if (entry) {
    const bool root = entry->Parent() == nullptr;
    if (!root && TManagerMain::Editable(*entry)) {
      connect(menu.addAction(LocaliseText("Delete folder")), &QAction::triggered, this,
              [this] { DeleteSelected(*vst_Folders); });
      connect(menu.addAction(LocaliseText("Rename folder")), &QAction::triggered, this,
              [this, entry] { FTrees->EditName(*vst_Folders, *entry); });
    }
    if (root) {
      connect(menu.addAction(LocaliseText("Rename project")), &QAction::triggered, this,
              [this] { FTrees->EditName(*vst_Folders, FProject.RootDir()); });
      connect(menu.addAction(LocaliseText("Clear project")), &QAction::triggered, this, [this] {
        FProject.Clear();
        DisplayFolderContent();
        FMain->DoMainProjectChanged();
      });
    }
    if (FProject.ProjectMode() != PROJECT_KIND_AUDIOCD)
      connect(menu.addAction(LocaliseText("Add new folder")), &QAction::triggered, this,
              [this] { FMain->AddNewFolder(FTrees->CurrentFolder()); });
    if (!root && QFileInfo(entry->OriginalPath()).isDir())
      connect(menu.addAction(LocaliseText("Open folder in explorer")), &QAction::triggered, this,
              [path = entry->OriginalPath()] { OpenInExplorer(path); });
  }
  if (!menu.isEmpty()) menu.exec(tree.viewport()->mapToGlobal(at));
}

bool TFrm_ManagerMain::eventFilter(QObject* watched, QEvent* event) {
  for (QTreeView* tree : {vst_Folders, vst_Files}) {
    if (watched == tree->viewport() && ProjectTreeDragDrop(*tree, event)) return true;
    if (watched == tree && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      DeleteSelected(*tree);
      return true;
    }
  }
  if (watched == VEL->viewport() && event->type() == QEvent::MouseMove)
    ExplorerBalloon(static_cast<QMouseEvent*>(event)->position().toPoint());
  if (watched == VET->viewport() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel))
    FShellTarget.clear();
  if ((watched == VET->viewport() || watched == ShellAddressBar || qobject_cast<QStatusBar*>(watched)) &&
      (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
    CancelExplorerBalloon();
  if (watched == cb_Writers && event->type() == QEvent::Enter) FWriters->ShowWriterHint();
  if (watched == cb_Writers && event->type() == QEvent::Leave) QToolTip::hideText();
  return QMainWindow::eventFilter(watched, event);
}

void TFrm_ManagerMain::SetShellInfo(TShellInfoHolder* holder) {
  FExplorerFit->SetShellInfo(holder, [view = QPointer<QWidget>(VEL->viewport())] {
    if (view) view->update();
  });
  VEL->viewport()->update();
}

void TFrm_ManagerMain::ExplorerBalloon(const QPoint& at) {
  const QModelIndex index = VEL->indexAt(at);
  QString header, text;
  if (at.x() >= TExplorerMarkerDelegate::kMarkerWidth || !index.isValid() ||
      !FExplorerFit->Hint(FShellFiles->filePath(index), FShellFiles->isDir(index), header, text)) {
    CancelExplorerBalloon();
    return;
  }
  if (index.row() == FLastVTHintIndex) return;
  FLastVTHintIndex = index.row();
  QToolTip::showText(VEL->viewport()->mapToGlobal(QPoint(10, at.y())),
                     QStringLiteral("<b>%1</b><br>%2").arg(header.toHtmlEscaped(), text.toHtmlEscaped()),
                     VEL->viewport(), {}, 5000);
}

void TFrm_ManagerMain::CancelExplorerBalloon() {
  if (FLastVTHintIndex >= 0) QToolTip::hideText();
  FLastVTHintIndex = -1;
}

int TFrm_ManagerMain::DisplayDialog(const QString& key) { return QelDialogManager->Display(key); }

QString TFrm_ManagerMain::AskFileName(const TFileQuestion& question) {
  QFileDialog dialog(this, question.Title);
  dialog.setObjectName(question.Save ? QStringLiteral("Dialog_Save") : QStringLiteral("Dialog_AddFiles"));
  dialog.setAcceptMode(question.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(question.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Names are matched without regard to case, as the suite expects ("VIDEO_TS.IFO").
  QStringList patterns;
  for (const QString& mask : question.Mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    patterns << mask.toLower() << mask.toUpper();
  patterns.removeDuplicates();
  dialog.setNameFilter(QStringLiteral("%1 (%2)").arg(question.MaskName, patterns.join(QLatin1Char(' '))));
  if (!question.Folder.isEmpty()) dialog.setDirectory(question.Folder);
  if (!question.FileName.isEmpty()) dialog.selectFile(question.FileName);
  if (question.Save) dialog.setDefaultSuffix(QFileInfo(question.Mask).suffix());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

int TFrm_ManagerMain::AskSaveChanges(const QString& question) {
  QMessageBox box(QMessageBox::Question, windowTitle(), QString(question).replace(QLatin1Char('\r'), '\n'),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("Frm_SaveChanges"));
  switch (box.exec()) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
  }
}

void TFrm_ManagerMain::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("Frm_Message"));
  box.exec();
}

bool TFrm_ManagerMain::AskMultisessionDisc() {
  TFrm_MultisessionDiscSelection dialog(*FWriters, this);
  FMultisessionDialog = &dialog;
  const bool chosen = dialog.Execute();
  FMultisessionDialog = nullptr;
  return chosen;
}

void TFrm_ManagerMain::DisplayFolderContent() {
  if (FRenaming) {
    QTimer::singleShot(0, this, [this] { DisplayFolderContent(); });
    return;
  }
  FTrees->FillFolders();
  FTrees->DisplayFolderContent();
  // The title names the project file, as an editor's does.
  const QString file = FMain ? FMain->ProjectFile() : QString();
  setWindowTitle(file.isEmpty() ? QStringLiteral("Fenwix Manager")
                                : QFileInfo(file).fileName() + QStringLiteral(" - Fenwix Manager"));
}

void TFrm_ManagerMain::FillTargetSizeBox() {
  FFillingTargetSizes = true;
  CB_ProjectTargetSize->clear();
  const auto& table = DiscInfosTable();
  for (int row : FMain->TargetSizes())
    CB_ProjectTargetSize->addItem(QString::fromLatin1(table[static_cast<std::size_t>(row)].Name), row);
  CB_ProjectTargetSize->setCurrentIndex(FMain->TargetSizeIndex());
  FFillingTargetSizes = false;
}

void TFrm_ManagerMain::ShowProjectDetails(const TProjectDetails& details) {
  if (CB_ProjectTargetSize->count() != static_cast<int>(FMain->TargetSizes().size()) ||
      CB_ProjectTargetSize->currentIndex() != FMain->TargetSizeIndex())
    FillTargetSizeBox();
  CapacityBar->SetMax(details.Max);
  CapacityBar->Sections().Items(0).SetLength(details.Imported);
  CapacityBar->Sections().Items(1).SetLength(details.Own);
  CapacityBar->SetCaption(details.Caption);
  FStatusPanel1->setText(details.Counts);
  // What fits has changed with the project.
  VEL->viewport()->update();
}

bool TFrm_ManagerMain::ScanProgress(TGenericProgressOp op, double progress) {
  switch (op) {
    case Sc_FileScanStart:
      vst_Folders->setUpdatesEnabled(false);
      vst_Files->setUpdatesEnabled(false);
      FProgress->SetProgressMessage(LocaliseText("Scan in progress, please wait..."));
      FProgress->StartProgress(this, false);
      break;
    case Sc_FileScanProgress: FProgress->SetProgress(progress); break;
    case Sc_FileScanDone:
      FProgress->EndProgress();
      vst_Folders->setUpdatesEnabled(true);
      vst_Files->setUpdatesEnabled(true);
      break;
    default: break;
  }
  return FProgress->Cancelled();
}

int TFrm_ManagerMain::AskAudioTrack(const QString& fileName) { return FAudiotrackSelection->Execute(fileName); }

void TFrm_ManagerMain::ShowHint(const QString& text) {
  QToolTip::showText(Pnl_Project->mapToGlobal(Pnl_Project->rect().center()), text, Pnl_Project, {}, kHintPauseMs);
  FStatusPanel0->setText(text);
}

void TFrm_ManagerMain::ShowError(const QString& caption, const QString& message, const QString& reason) {
  // A box, not the status bar: the Burn button's status tip would cover it.
  QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("Frm_Error"));
  box.setInformativeText(reason);
  box.exec();
}

void TFrm_ManagerMain::AddFiles() {
  QFileDialog dialog(this, LocaliseText("Add file(s)"));
  dialog.setObjectName(QStringLiteral("Dialog_AddFiles"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(QtFileDialogFilter(FProject.ExtensionFilterStr()));
  dialog.setDirectory(FSettings.We_DefaultFileImportLocation());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QStringList files = dialog.selectedFiles();
  // Added to the root, as the action has always done.
  FMain->AddPaths(files);
  FSettings.SetWe_DefaultFileImportLocation(QFileInfo(files.first()).absolutePath() + QLatin1Char('/'));
  FSettings.Save();
}

void TFrm_ManagerMain::AddFolder() {
  QFileDialog dialog(this, LocaliseText("Add folder"));
  dialog.setObjectName(QStringLiteral("Dialog_AddFolder"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setDirectory(QFileInfo(FSettings.We_DefaultFileImportLocation()).path());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString folder = dialog.selectedFiles().first();
  if (!QFileInfo(folder).isDir()) return;
  FMain->AddPaths({folder}, &FTrees->CurrentFolder());
  FSettings.SetWe_DefaultFileImportLocation(folder);
  FSettings.Save();
}
