#include "apps/engine/window/FrmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QPushButton>
#include <QStatusBar>
#include <QTextStream>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "apps/engine/window/AskTextDialog.h"
#include "apps/engine/window/BrowseFolder.h"
#include "apps/engine/window/ContentChoiceDialog.h"
#include "apps/engine/window/FrmIsoProblem.h"
#include "apps/engine/window/FrmSelectWriter.h"
#include "apps/engine/window/LogListModel.h"
#include "foundation/controls/ScreenPlacement.h"
#include "apps/engine/core/Etr.h"
#include "apps/updater/window/QelTrayUpdater.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/settings/QelProduct.h"

namespace {

// Wide enough for a step caption and the log's time and text columns.
constexpr int kMinWidth = 460;
constexpr int kClosedHeight = 199;
constexpr int kOpenMinHeight = 237;
constexpr int kOpenHeight = 320;

}  // namespace

TFrmMain::TFrmMain(TCmdLine cmdLine, QString productKey, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("FenwixDVD"));
  BuildComponents();
  LoadAnimations();
  FRun = std::make_unique<TEngineRun>(*this, FPoster, std::move(cmdLine), std::move(productKey));
  StartAnimation(QStringLiteral("pngAnimFileToMedia"));

  Localiser = new TLocaliser(this);
  Localiser->setObjectName(QStringLiteral("Localiser"));
  Localiser->folder_name = QStringLiteral("Lang");
  Localiser->file_prefix = QStringLiteral("Tarvex_");
  Localiser->reg_key = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\Tarvex");
  Localiser->OnLocaleFileChanged = [this](TLocaliser&, TLocale_file*) {
    TranslateTimeWords();
    BuildListView();
  };
  Localiser->Loaded();
  TranslateTimeWords();
  QelTrayUpdater = new TQelTrayUpdater(this);
  QelTrayUpdater->setObjectName(QStringLiteral("QelTrayUpdater"));
}

TFrmMain::~TFrmMain() {
  if (TCustomLog* log = TCustomLog::Instance()) log->SetOnLogAdded(nullptr);
  FRun->Destroy();
}

void TFrmMain::BuildComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 0);

  auto* top = new QHBoxLayout;
  imAnim = new QLabel(this);
  imAnim->setObjectName(QStringLiteral("imAnim"));
  imAnim->setFixedSize(64, 64);
  top->addWidget(imAnim, 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  MainPanel = new QLabel(LocaliseText("Initializing engine..."), this);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  QFont bold = MainPanel->font();
  bold.setBold(true);
  MainPanel->setFont(bold);
  right->addWidget(MainPanel);
  PB_Process = new QProgressBar(this);
  PB_Process->setObjectName(QStringLiteral("PB_Process"));
  PB_Process->setFormat(QStringLiteral("%p%"));
  // On the bar, not beside its fill (where some styles put a left-aligned text).
  PB_Process->setAlignment(Qt::AlignCenter);
  right->addWidget(PB_Process);
  auto* below = new QHBoxLayout;
  // Empty until there is an estimate: no "???".
  LbTimeEstimation = new QLabel(this);
  LbTimeEstimation->setObjectName(QStringLiteral("LbTimeEstimation"));
  below->addWidget(LbTimeEstimation, 1);
  LbBuffer = new QLabel(this);
  LbBuffer->setObjectName(QStringLiteral("LbBuffer"));
  LbBuffer->hide();
  below->addWidget(LbBuffer);
  right->addLayout(below);
  top->addLayout(right, 1);
  layout->addLayout(top);

  auto* buttons = new QHBoxLayout;
  Lb_ShowLog = new QLabel(this);
  Lb_ShowLog->setObjectName(QStringLiteral("Lb_ShowLog"));
  connect(Lb_ShowLog, &QLabel::linkActivated, this, [this] { SetDetailedView(!FDvp.Detailed); });
  buttons->addWidget(Lb_ShowLog);
  buttons->addStretch(1);
  BtRetry = new QPushButton(LocaliseText("Retry"), this);
  BtRetry->setObjectName(QStringLiteral("BtRetry"));
  BtRetry->setToolTip(LocaliseText("To make another copy, insert a R/RW media, close the tray and click this button'"));
  BtRetry->hide();
  connect(BtRetry, &QPushButton::clicked, this, [this] { FRun->RetryClick(); });
  buttons->addWidget(BtRetry);
  BtCancel = new QPushButton(LocaliseText("Cancel"), this);
  BtCancel->setObjectName(QStringLiteral("BtCancel"));
  connect(BtCancel, &QPushButton::clicked, this, [this] { FRun->CancelClick(); });
  buttons->addWidget(BtCancel);
  layout->addLayout(buttons);
  BuildLogPanel(*layout);
  BuildPopupMenu();

  BfAskFolder = new TBrowseFolder(this);
  BfAskFolder->setObjectName(QStringLiteral("BfAskFolder"));
  BfAskFolder->Title = LocaliseText("Please select a folder to backup");
  BfAskFolder->Caption = LocaliseText("Folder selection");

  FrmIsoProblem = new TFrmIsoProblem(this);
  FrmIsoProblem->setWindowModality(Qt::ApplicationModal);

  AnimTimer.setInterval(80);
  connect(&AnimTimer, &QTimer::timeout, this, &TFrmMain::NextAnimationFrame);
  BuildListView();
}

void TFrmMain::BuildLogPanel(QVBoxLayout& layout) {
  Panel_Log = new QGroupBox(LocaliseText("Log details"), this);
  Panel_Log->setObjectName(QStringLiteral("Panel_Log"));
  auto* logLayout = new QVBoxLayout(Panel_Log);
  Lv = new QTreeView(Panel_Log);
  Lv->setObjectName(QStringLiteral("Lv"));
  Lv->setRootIsDecorated(false);
  Lv->setUniformRowHeights(true);
  Lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Lv->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Lv, &QTreeView::customContextMenuRequested, this, &TFrmMain::ShowLogMenu);
  logLayout->addWidget(Lv);
  layout.addWidget(Panel_Log, 1);

  Sb = new QStatusBar(this);
  Sb->setObjectName(QStringLiteral("Sb"));
  Sb->setSizeGripEnabled(false);
  auto* saveLog = new QLabel(QStringLiteral("<a href=\"save\">%1</a>").arg(LocaliseText("Save Log...")), Sb);
  connect(saveLog, &QLabel::linkActivated, this, &TFrmMain::SaveLog);
  Sb->addWidget(saveLog);
  layout.addWidget(Sb);
}

void TFrmMain::BuildPopupMenu() {
  PopupMenu = new QMenu(this);
  Copy1 = PopupMenu->addAction(LocaliseText("Copy selected line(s) to ClipBoard"));
  Copy1->setObjectName(QStringLiteral("Copy1"));
  connect(Copy1, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(FLogModel->RowsText(Lv->selectionModel()->selectedRows(0))); });
  CopyloglinestoClipBoard1 = PopupMenu->addAction(LocaliseText("Copy log content to ClipBoard"));
  CopyloglinestoClipBoard1->setObjectName(QStringLiteral("CopyloglinestoClipBoard1"));
  connect(CopyloglinestoClipBoard1, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(FLogModel->AllRowsText()); });
  Saveloglinestofile1 = PopupMenu->addAction(LocaliseText("Save log content to file"));
  Saveloglinestofile1->setObjectName(QStringLiteral("Saveloglinestofile1"));
  connect(Saveloglinestofile1, &QAction::triggered, this, &TFrmMain::SaveRowsToFile);
}

void TFrmMain::BuildListView() {
  TCustomLog* log = TCustomLog::Instance();
  if (!log) return;
  if (!FLogModel) {
    FLogModel = new TLogListModel(*log, this);
    Lv->setModel(FLogModel);
    log->SetOnLogAdded([this](QObject*, const TLogRecord&) { FLogModel->Refresh(); });
    QHeaderView* header = Lv->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
      if (section != 0) return;  // only the time column sorts
      const Qt::SortOrder order =
          header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
      header->setSortIndicator(0, order);
      FLogModel->sort(0, order);
    });
  }
  QHeaderView* header = Lv->header();
  header->setStretchLastSection(true);
  header->resizeSection(0, 140);
  header->setSortIndicator(0, Qt::DescendingOrder);
  FLogModel->sort(0, Qt::DescendingOrder);
  FLogModel->headerDataChanged(Qt::Horizontal, 0, 1);
}

void TFrmMain::LoadAnimations() {
  const struct {
    const char* collection;
    const char* file;
    int frames;
  } sets[] = {{"pngAnimFileToMedia", "FileToMedia", 8},
              {"pngAnimErase", "Erase", 8},
              {"pngAnimCache", "Cache", 8},
              {"pngAnimMediaReq", "MediaReq", 2},
              {"pngAnimFinished", "Finished", 1},
              {"pngAnimQuestion", "Question", 1},
              {"pngAnimError", "Error", 1},
              {"pngAnimWriteAudio", "WriteAudio", 8}};
  for (const auto& s : sets) {
    QList<QPixmap> frames;
    for (int i = 0; i < s.frames; ++i)
      frames << QPixmap(QStringLiteral(":/engine/%1%2.png").arg(QLatin1String(s.file)).arg(i));
    FAnimations.insert(QLatin1String(s.collection), frames);
  }
}

void TFrmMain::StartAnimation(const QString& collection) {
  AnimTimer.stop();
  FPngAnim = collection;
  FAnimFrame = 0;
  const QList<QPixmap> frames = FAnimations.value(collection);
  if (frames.size() < 2) {
    imAnim->setPixmap(frames.isEmpty() ? QPixmap() : frames.first());
    return;
  }
  NextAnimationFrame();
  AnimTimer.start();
}

void TFrmMain::NextAnimationFrame() {
  const QList<QPixmap> frames = FAnimations.value(FPngAnim);
  if (frames.isEmpty()) return;
  imAnim->setPixmap(frames.at(FAnimFrame % frames.size()));
  FAnimFrame = (FAnimFrame + 1) % frames.size();
}

void TFrmMain::ApplyDetailedView(bool value) {
  Panel_Log->setVisible(value);
  Sb->setVisible(value);
  FDvp.Detailed = value;
  if (value) {
    Lb_ShowLog->setText(QStringLiteral("<a href=\"toggle\">%1</a>").arg(LocaliseText("Hide details")));
    setMinimumSize(MinWidth(), kOpenMinHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(std::max({MinWidth(), FDvp.Width, width()}), std::max(kOpenHeight, FDvp.Height));
  } else {
    Lb_ShowLog->setText(QStringLiteral("<a href=\"toggle\">%1</a>").arg(LocaliseText("Show details")));
    setFixedSize(MinWidth(), kClosedHeight);  // closed, the window cannot be resized
  }
}

int TFrmMain::MinWidth() const {
  // A window manager cuts a caption longer than its title bar in the middle, where the
  // writer's name is. Its icon and buttons take about kTitleChrome; never wider than the screen.
  constexpr int kTitleChrome = 120;
  QFont title = font();
  title.setBold(true);
  int need = QFontMetrics(title).horizontalAdvance(windowTitle()) + kTitleChrome;
  if (const QScreen* screen = this->screen()) need = std::min(need, screen->availableGeometry().width());
  return std::max(kMinWidth, need);
}

void TFrmMain::SetDetailedView(bool value) {
  if (FRun->SetDetailedView(value) || value != FDvp.Detailed) ApplyDetailedView(value);
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FDvp.Detailed) {
    FDvp.Width = width();
    FDvp.Height = height();
  }
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FShown) return;
  FShown = true;
  ApplyDetailedView(FDvp.Detailed);
  FRun->Show();
  StartAnimation(QStringLiteral("pngAnimFileToMedia"));
  ReassertTopmost();
  QTimer::singleShot(0, this, &TFrmMain::FirstActivation);
}

void TFrmMain::FirstActivation() {
  QelTrayUpdater->CheckForUpdate(false);
  SetDetailedView(FRun->Settings().Disp_ShowDetails());
  RestorePlacement();
  FRun->FirstActivation();
}

void TFrmMain::RestorePlacement() {
  const TWindowPlacement p = FRun->LoadWindowPlacement();
  // Never narrower than its date and time with the icon.
  const int icon = Lv->style()->pixelMetric(QStyle::PM_SmallIconSize);
  const int timeWidth =
      Lv->fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88 88:88:88")) + icon + 24;  // margins, spacing
  Lv->header()->resizeSection(0, std::max(p.LVTimeWidth, timeWidth));
  if (p.Maximised && FDvp.Detailed) {
    showMaximized();
    return;
  }
  const QRect g = geometry();
  // A size stored with the details closed must not squeeze the open log.
  if (FDvp.Detailed)
    resize(std::max(MinWidth(), p.Width.value_or(g.width())), std::max(kOpenHeight, p.Height.value_or(g.height())));
  // The place is the client area's, saved and restored alike: a window just shown may
  // not know its frame yet, and a frame position taken for a client one moves the
  // window by its title bar on every run.
  const QRect frame = frameGeometry();
  const QMargins margins(g.left() - frame.left(), g.top() - frame.top(), frame.right() - g.right(),
                         frame.bottom() - g.bottom());
  const QList<QRect> screens = AvailableScreens();
  QRect client = geometry();
  // Without a saved place, the middle of the screen: set here, not left to the window
  // manager, so that the first dialog can be centred on where the window really is.
  if (!p.X || !p.Y) {
    const QRect screen = screens.isEmpty() ? QRect() : screens.front();
    client.moveTopLeft(CentredOn(screen, client.marginsAdded(margins).size(), screens) +
                       QPoint(margins.left(), margins.top()));
  }
  client.moveTopLeft(QPoint(p.X.value_or(client.x()), p.Y.value_or(client.y())));
  const QPoint frameAt = KeepOnScreen(client.marginsAdded(margins), screens);
  setGeometry(QRect(frameAt + QPoint(margins.left(), margins.top()), client.size()));
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (!FRun->CloseQuery()) {
    event->ignore();
    return;
  }
  AnimTimer.stop();
  FRun->Close();
  TWindowPlacement p;
  p.Maximised = isMaximized();
  p.X = geometry().x();
  p.Y = geometry().y();
  p.Width = width();
  p.Height = height();
  p.LVTimeWidth = Lv->header()->sectionSize(0);
  FRun->SaveWindowPlacement(p);
  if (TCustomLog* log = TCustomLog::Instance()) log->SetOnLogAdded(nullptr);
  FClosed = true;
  event->accept();
}

void TFrmMain::ShowLogMenu(const QPoint& at) {
  if (!Lv->indexAt(at).isValid() || !FLogModel) return;
  PopupMenu->popup(Lv->viewport()->mapToGlobal(at));
}

void TFrmMain::SaveRowsToFile() {
  const QString file = QFileDialog::getSaveFileName(this, LocaliseText("Save log content to file"), QString(),
                                                    QStringLiteral("*.log;*.txt"));
  if (file.isEmpty()) return;
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    QMessageBox::warning(this, ProductName(), LocaliseText("The file cannot be written: ") + file);
    return;
  }
  QTextStream(&out) << FLogModel->AllRowsText() << '\n';
}

void TFrmMain::SaveLog() {
  TCustomLog* log = TCustomLog::Instance();
  if (!log) return;
  const QString file = QFileDialog::getSaveFileName(
      this, LocaliseText("Save Log..."), ProductName() + QStringLiteral(".log"), LocaliseText("Log files (*.log)"));
  if (file.isEmpty()) return;
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    QMessageBox::warning(this, ProductName(), LocaliseText("The file cannot be written: ") + file);
    return;
  }
  // The log's lines as its main file holds them, newest on top.
  QTextStream stream(&out);
  const auto records = log->LogEvents().LockList();
  for (size_t i = records.size(); i-- > 0;) stream << records[i].GetLine(true) << '\n';
}

void TFrmMain::TranslateTimeWords() {
  TEtrTimeWords& w = EtrTimeWords();
  w.hours = LocaliseText("hours");
  w.hour = LocaliseText("hour");
  w.minutes = LocaliseText("minutes");
  w.minute = LocaliseText("minute");
  w.seconds = LocaliseText("seconds");
  w.second = LocaliseText("second");
}

QString TFrmMain::ProductName() const {
  const TQelProduct* product = GetRunningProduct();
  return product ? product->ProductName : QStringLiteral("Fenwix Tarvex");
}

bool TFrmMain::AskFolder(QString& Folder) {
  if (!BfAskFolder->Execute()) return false;
  Folder = BfAskFolder->Path;
  return true;
}

TAnswer TFrmMain::Ask(TQuestion q, const QString& Text, bool withCancel) {
  if (q == TQuestion::VideoDvd || q == TQuestion::BluRay || q == TQuestion::AudioCd)
    return TContentChoiceDialog(q, this).Execute();
  const bool warning = q == TQuestion::AudioCdLength || q == TQuestion::SizeLimit || q == TQuestion::AbortWrite ||
                       q == TQuestion::UnreadableAudio || q == TQuestion::AudioDecodeProblems;
  QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
  if (withCancel) buttons |= QMessageBox::Cancel;
  const QMessageBox::Icon icon = warning                           ? QMessageBox::Warning
                                 : q == TQuestion::OpenImageFolder ? QMessageBox::Information
                                                                   : QMessageBox::Question;
  QMessageBox box(icon, ProductName(), Text, buttons, this);
  box.setWindowModality(Qt::ApplicationModal);
  const int button = box.exec();
  ReassertTopmost();
  switch (button) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    default: return TAnswer::Cancel;
  }
}

bool TFrmMain::AskText(const QString& Caption, const QString& Prompt, QString& Text) {
  return ::AskText(this, Caption, Prompt, Text);
}

bool TFrmMain::AskImageFile(QString& FileName) {
  // Remembered like the other paths: the last folder an image went to.
  TFenwixSettings& s = FRun->Settings();
  const QString start = FileName.isEmpty() ? s.We_DefaultISOLocation() : FileName;
  const QString name =
      QFileDialog::getSaveFileName(this, LocaliseText("ISO image file"), start, LocaliseText("ISO images (*.iso)"));
  if (name.isEmpty()) return false;
  FileName = name;
  s.SetWe_DefaultISOLocation(QFileInfo(name).absolutePath());
  s.Save();
  return true;
}

bool TFrmMain::SelectWriter(TEngineRun& run) {
  TFrm_SelectWriter dialog(run, this);
  return dialog.Execute();
}

bool TFrmMain::AskFileProblem(const QString& FileName, int Type, bool) {
  return FrmIsoProblem->Execute(FileName, Type);
}

void TFrmMain::ShowInFolder(const QString& File) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(File).absolutePath()));
}

void TFrmMain::ShowRefusal(const QString& Text) {
  QMessageBox box(QMessageBox::Warning, ProductName(), Text, QMessageBox::Ok, this);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  ReassertTopmost();
}

void TFrmMain::CloseWindow() {
  if (!FClosed) close();
}

void TFrmMain::SetStepCaption(const QString& Caption) {
  if (!Caption.isEmpty()) MainPanel->setText(Caption);
}

void TFrmMain::SetMainCaption(const QString& Caption) {
  setWindowTitle(Caption);
  if (FDvp.Detailed) {
    setMinimumWidth(MinWidth());
  } else {
    setFixedWidth(MinWidth());
  }
}

void TFrmMain::SetApplicationTitle(const QString& Title) { setWindowIconText(Title); }

void TFrmMain::ReassertTopmost() {
  const bool onTop = FRun->Settings().Disp_OnTop();
  if (onTop == bool(windowFlags() & Qt::WindowStaysOnTopHint)) return;
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) show();
}

void TFrmMain::ShowTimeText(const QString& Text) { LbTimeEstimation->setText(Text); }

void TFrmMain::ShowBufferLevel(int Percent) {
  LbBuffer->setVisible(Percent >= 0);
  if (Percent >= 0) LbBuffer->setText(LocaliseText("Buffer:") + QStringLiteral(" %1%").arg(Percent));
}

void TFrmMain::SetProgress(int64_t Min, int64_t Max, int64_t Position) {
  // The bar counts in int: long ranges are shown in steps.
  const int64_t span = std::max<int64_t>(Max - Min, 1);
  const int64_t scale = span > INT32_MAX ? span / INT32_MAX + 1 : 1;
  PB_Process->setRange(0, int(span / scale));
  PB_Process->setValue(int(std::clamp<int64_t>(Position - Min, 0, span) / scale));
}

void TFrmMain::ShowState(TRunState State) {
  BtCancel->setText(Finished(State) ? LocaliseText("Close") : LocaliseText("Cancel"));
  BtCancel->setEnabled(State != TRunState::Finalising && State != TRunState::Formatting);
  if (!Finished(State)) BtRetry->hide();
  // An erase shows its own animation; the write's comes back once it is done.
  if (State == TRunState::Formatting)
    StartAnimation(QStringLiteral("pngAnimErase"));
  else if (!Finished(State) && FPngAnim == QLatin1String("pngAnimErase"))
    StartAnimation(QStringLiteral("pngAnimFileToMedia"));
}

void TFrmMain::ShowOutcome(const TRunOutcome& Outcome) {
  LbBuffer->hide();
  StartAnimation(Outcome.Failed ? QStringLiteral("pngAnimError") : QStringLiteral("pngAnimFinished"));
  if (!Outcome.Failed) PB_Process->setValue(PB_Process->maximum());
  BtRetry->setText(Outcome.RetryCaption);
  BtRetry->setVisible(!Outcome.RetryCaption.isEmpty());
  if (Outcome.OpenDetails) ApplyDetailedView(true);
}
