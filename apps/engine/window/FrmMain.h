#pragma once
// Tarvex's one window: the step caption, an animation, the progress bar and the time
// estimate, Cancel and a hidden Retry, and the details view with the log. It shows
// the run (TEngineRun) and answers its questions with dialogs; the components keep
// their names. A run without a screen has TAnswerWindow instead.

#include <QMap>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/program/MainThreadPoster.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QGroupBox;
class QTreeView;
class QVBoxLayout;
class QStatusBar;
class QMenu;
class QAction;
class TBrowseFolder;
class TFrmIsoProblem;
class TLocaliser;
class TQelTrayUpdater;
class TLogListModel;

// Whether the details view is open, and the window size last used with it.
struct TDetailedViewPosition {
  bool Detailed = false;
  int Width = 0;
  int Height = 0;
};

class TFrmMain : public QWidget, public IEngineWindow, public IRunDisplay {
 public:
  TFrmMain(TCmdLine cmdLine, QString productKey, QWidget* parent = nullptr);
  ~TFrmMain() override;

  TEngineRun& Run() { return *FRun; }
  // Opens or closes the details view and stores the choice in Disp_ShowDetails.
  void SetDetailedView(bool value);
  bool DetailedView() const { return FDvp.Detailed; }
  // Selects an animation (pngAnimFileToMedia, ...) at its first frame.
  void StartAnimation(const QString& collection);
  TLogListModel* LogModel() const { return FLogModel; }

  // IEngineWindow
  IRunDisplay& Display() override { return *this; }
  void CloseWindow() override;
  TAnswer Ask(TQuestion q, const QString& Text, bool withCancel) override;
  bool AskFolder(QString& Folder) override;
  bool AskText(const QString& Caption, const QString& Prompt, QString& Text) override;
  bool AskImageFile(QString& FileName) override;
  bool SelectWriter(TEngineRun& run) override;
  bool AskFileProblem(const QString& FileName, int Type, bool Fix) override;
  void ShowInFolder(const QString& File) override;
  void ShowRefusal(const QString& Text) override;

  // IRunDisplay
  void SetStepCaption(const QString& Caption) override;
  void SetMainCaption(const QString& Caption) override;
  void SetApplicationTitle(const QString& Title) override;
  void SetProgress(int64_t Min, int64_t Max, int64_t Position) override;
  void ShowTimeText(const QString& Text) override;
  void ShowBufferLevel(int Percent) override;
  void ShowState(TRunState State) override;
  void ShowOutcome(const TRunOutcome& Outcome) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildComponents();
  void BuildLogPanel(QVBoxLayout& layout);
  void BuildPopupMenu();
  void BuildListView();
  void LoadAnimations();
  void ApplyDetailedView(bool value);
  // The narrowest the window may be: room for its caption in the title bar.
  int MinWidth() const;
  void FirstActivation();
  void RestorePlacement();
  void NextAnimationFrame();
  void ShowLogMenu(const QPoint& at);
  void SaveLog();
  void SaveRowsToFile();
  void TranslateTimeWords();
  QString ProductName() const;
  // Brings the window to the front again after a dialog (setting Disp_OnTop).
  void ReassertTopmost();

  TMainThreadPoster FPoster{*this};
  std::unique_ptr<TEngineRun> FRun;
  TDetailedViewPosition FDvp;
  bool FShown = false;
  bool FClosed = false;

  QLabel* MainPanel = nullptr;
  QLabel* imAnim = nullptr;
  QLabel* LbTimeEstimation = nullptr;
  QLabel* LbBuffer = nullptr;
  QLabel* Lb_ShowLog = nullptr;
  QPushButton* BtCancel = nullptr;
  QPushButton* BtRetry = nullptr;
  QProgressBar* PB_Process = nullptr;
  QGroupBox* Panel_Log = nullptr;
  QTreeView* Lv = nullptr;
  QStatusBar* Sb = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* Copy1 = nullptr;
  QAction* CopyloglinestoClipBoard1 = nullptr;
  QAction* Saveloglinestofile1 = nullptr;
  TBrowseFolder* BfAskFolder = nullptr;
  // Made once: "Do not ask next time" holds for the rest of the run.
  TFrmIsoProblem* FrmIsoProblem = nullptr;
  TLocaliser* Localiser = nullptr;
  TQelTrayUpdater* QelTrayUpdater = nullptr;
  TLogListModel* FLogModel = nullptr;
  QTimer AnimTimer;

  QMap<QString, QList<QPixmap>> FAnimations;
  QString FPngAnim;
  int FAnimFrame = 0;
};
