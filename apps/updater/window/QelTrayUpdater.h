#pragma once
// The update check as the programs carry it: the tray icon with its balloons (where the
// desktop has a tray) and the fading pop-up frame above the task bar, over the check
// controller. Without a tray the frame shows what a balloon would.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "apps/updater/core/UpdaterTexts.h"
#include "foundation/settings/QelProduct.h"

class QLabel;
class QSystemTrayIcon;
class QTimer;
class QVariantAnimation;
class QWidget;
class TUpdateCheckController;

class TQelTrayUpdater : public QObject {
  Q_OBJECT
 public:
  using TUrlOpener = std::function<void(const QString& url)>;

  // Checks the running program; inert (no check ever starts) when the product table
  // does not know it.
  explicit TQelTrayUpdater(QWidget* owner);
  // Checks the given product, whose file is programFile.
  TQelTrayUpdater(QWidget* owner, const TQelProduct& product, const QString& programFile);
  ~TQelTrayUpdater() override;

  // Starts a check when forceCheck is set or one is due; false when none started.
  bool CheckForUpdate(bool forceCheck);

  bool CheckOriginal() const;
  void SetCheckOriginal(bool value);
  QString CustomFileToCheck() const;
  void SetCustomFileToCheck(const QString& name);

  // Null while inert.
  TUpdateCheckController* Controller() const { return FController.get(); }
  // For tests: the frame and its label, and what opens the web pages.
  QWidget* MainFrame() const { return MainFrameWidget.get(); }
  QLabel* MainFrameLabel() const { return FMainFrameLabel; }
  TUpdaterView FrameView() const { return FFrameView; }
  void SetUrlOpener(TUrlOpener opener) { FUrlOpener = std::move(opener); }
  void FrameAnchorClick(const QString& anchor);

 signals:
  // A check found a newer version.
  void OnShouldUpdate();

 private:
  void CreateUserInterface();
  void XaqDoCheckUpdateStarted();
  void XaqDoUpdateDataGet(bool shouldUpdate);
  void XaqDoCheckUpdateFailed();
  void ShowResultBalloon();
  void FrameTimerTimer();
  void TrayIconClick();
  void BuildFrame(bool showOptions);
  void AnimateFrame(bool show, bool resize);
  void PlaceFrame(int alpha);
  void SetTrayActive(bool active, bool animated);
  void ShowBalloon(const QString& text, bool warning, int ms);
  void OpenUrl(const QString& url);

  QPointer<QWidget> FParent;
  std::optional<TQelProduct> FProduct;
  std::unique_ptr<TUpdateCheckController> FController;
  std::unique_ptr<QWidget> MainFrameWidget;
  QLabel* FMainFrameLabel = nullptr;
  QSystemTrayIcon* NotifyTrayIcon = nullptr;
  QTimer* FrameTimer = nullptr;
  QTimer* FTrayAnimation = nullptr;
  QVariantAnimation* FFade = nullptr;
  int FTrayFrame = 0;
  bool FFrameDrawn = false;
  bool FDestroying = false;
  TUpdaterView FFrameView = TUpdaterView::NoConnection;
  TUrlOpener FUrlOpener;
};
