/*
 * Turns the signals of the update check into a tray icon, balloons and a pop-up frame, and turns
 * clicks on the frame's links back into actions. The controller reports a start, a result or a
 * failure; the handlers show a balloon or call BuildFrame, which renders the current facts as HTML
 * and fades the frame in. Links arrive in FrameAnchorClick, which may open a page, store a period,
 * rebuild the frame or start another check. The controller must exist before CreateUserInterface,
 * which connects to its signals. When the running product is unknown, neither controller nor
 * widgets are made.
 */
#include "apps/updater/window/QelTrayUpdater.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

#include "apps/updater/core/UpdateCheckController.h"
#include "foundation/controls/ShellOpen.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/TextHelpers.h"

namespace {

constexpr int kFrameTimerMs = 10000;
constexpr int kFrameWidth = 300;
constexpr int kTrayPictures = 12;

}  // namespace

// The resources of a static library are registered by hand, outside any namespace.
static void InitUpdaterResources() { Q_INIT_RESOURCE(updater); }

TQelTrayUpdater::TQelTrayUpdater(QWidget* owner) : QObject(owner), FParent(owner) {
  if (const TQelProduct* running = GetRunningProduct()) {
    FProduct = *running;
    FController = std::make_unique<TUpdateCheckController>(*running, GetModulePath());
    CreateUserInterface();
  } else {
    DebugTrace(
        QStringLiteral("Current product has not been detected correctly. Please check "
                       "U_RunningSoftwareInformations to see if your project is referenced"));
  }
}

TQelTrayUpdater::TQelTrayUpdater(QWidget* owner, const TQelProduct& product, const QString& programFile)
    : QObject(owner),
      FParent(owner),
      FProduct(product),
      FController(std::make_unique<TUpdateCheckController>(product, programFile)) {
  CreateUserInterface();
}

TQelTrayUpdater::~TQelTrayUpdater() {
  // Must be set before the controller is reset: reset() clears FController before deleting the
  // object, so a start or failure handler called during the deletion would otherwise reach through
  // a null pointer.
  FDestroying = true;
  if (NotifyTrayIcon) {
    NotifyTrayIcon->disconnect(this);
    NotifyTrayIcon->hide();
  }
  // The controller stops a running check before the frame goes.
  FController.reset();
}

bool TQelTrayUpdater::CheckOriginal() const { return !FController || FController->Software().CheckOriginal(); }

// Only true has an effect: it clears the custom file name. False leaves the setting as it is.
void TQelTrayUpdater::SetCheckOriginal(bool value) {
  if (value && FController) FController->Software().SetCustomFileToCheck(QString());
}

QString TQelTrayUpdater::CustomFileToCheck() const {
  return FController ? FController->Software().CustomFileToCheck() : QString();
}

void TQelTrayUpdater::SetCustomFileToCheck(const QString& name) {
  if (FController) FController->Software().SetCustomFileToCheck(name);
}

bool TQelTrayUpdater::CheckForUpdate(bool forceCheck) { return FController && FController->CheckForUpdate(forceCheck); }

void TQelTrayUpdater::CreateUserInterface() {
  InitUpdaterResources();
  FrameTimer = new QTimer(this);
  // Starting it again while it runs begins a new ten seconds, so the time counts from the last
  // result balloon or frame.
  FrameTimer->setSingleShot(true);
  FrameTimer->setInterval(kFrameTimerMs);
  connect(FrameTimer, &QTimer::timeout, this, &TQelTrayUpdater::FrameTimerTimer);

  // Without a tray NotifyTrayIcon stays null, and later uses must test for that.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    NotifyTrayIcon = new QSystemTrayIcon(QIcon(UpdaterTrayPicture(0)), this);
    // The slot takes no activation reason, so a click with either button acts the same, as does a
    // click on the balloon.
    connect(NotifyTrayIcon, &QSystemTrayIcon::activated, this, &TQelTrayUpdater::TrayIconClick);
    connect(NotifyTrayIcon, &QSystemTrayIcon::messageClicked, this, &TQelTrayUpdater::TrayIconClick);
  }
  FTrayAnimation = new QTimer(this);
  FTrayAnimation->setInterval(100);
  connect(FTrayAnimation, &QTimer::timeout, this, [this] {
    // Wraps from picture 11 to 0, one full turn in 1.2 seconds. The position is kept when the
    // timer stops, so the next run goes on from there.
    FTrayFrame = (FTrayFrame + 1) % kTrayPictures;
    if (NotifyTrayIcon) NotifyTrayIcon->setIcon(QIcon(UpdaterTrayPicture(FTrayFrame)));
  });

  // It has no parent widget, so the unique_ptr is its only owner.
  MainFrameWidget = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  MainFrameWidget->setObjectName(QStringLiteral("MainFrame"));
  MainFrameWidget->setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(MainFrameWidget.get());
  layout->setContentsMargins(0, 0, 0, 0);
  FMainFrameLabel = new QLabel(MainFrameWidget.get());
  FMainFrameLabel->setObjectName(QStringLiteral("MainFrameLabel"));
  FMainFrameLabel->setTextFormat(Qt::RichText);
  FMainFrameLabel->setWordWrap(true);
  FMainFrameLabel->setFixedWidth(kFrameWidth);
  FMainFrameLabel->setContentsMargins(4, 4, 4, 4);
  FMainFrameLabel->setStyleSheet(
      QStringLiteral("QLabel#MainFrameLabel { border: 1px solid black; color: black;"
                     " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #C0C0C0); }"));
  layout->addWidget(FMainFrameLabel);
  connect(FMainFrameLabel, &QLabel::linkActivated, this, &TQelTrayUpdater::FrameAnchorClick);
  // AnimateFrame shows the window before the fade starts; at full opacity it would flash up first.
  MainFrameWidget->setWindowOpacity(0);

  FFade = new QVariantAnimation(this);
  FFade->setDuration(170);  // 17 steps of 15 alpha about every 10 ms
  connect(FFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const int alpha = v.toInt();
    MainFrameWidget->setWindowOpacity(alpha / 255.0);
    // The frame moves only while fading in; a closing frame fades where it stands.
    if (FFade->endValue().toInt() > 0) PlaceFrame(alpha);
  });
  // A faded-out frame must not stay above other windows catching their clicks.
  connect(FFade, &QVariantAnimation::finished, this, [this] {
    if (FFade->endValue().toInt() == 0) MainFrameWidget->hide();
  });

  connect(FController.get(), &TUpdateCheckController::CheckStarted, this, &TQelTrayUpdater::XaqDoCheckUpdateStarted);
  connect(FController.get(), &TUpdateCheckController::UpdateDataGet, this, &TQelTrayUpdater::XaqDoUpdateDataGet);
  connect(FController.get(), &TUpdateCheckController::CheckUpdateFailed, this,
          &TQelTrayUpdater::XaqDoCheckUpdateFailed);
}

void TQelTrayUpdater::SetTrayActive(bool active, bool animated) {
  if (animated) {
    FTrayAnimation->start();
  } else {
    FTrayAnimation->stop();
  }
  // Visibility and animation are separate: after a failure or with a newer version the icon stays
  // visible and keeps moving.
  if (NotifyTrayIcon) NotifyTrayIcon->setVisible(active);
}

void TQelTrayUpdater::ShowBalloon(const QString& text, bool warning, int ms) {
  if (!NotifyTrayIcon) return;
  // The tooltip keeps the message readable after the balloon has gone.
  NotifyTrayIcon->setToolTip(text);
  NotifyTrayIcon->showMessage(UpdaterBalloonTitle(), text,
                              warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, ms);
}

void TQelTrayUpdater::XaqDoCheckUpdateStarted() {
  if (FDestroying) return;
  SetTrayActive(true, true);
  ShowBalloon(CheckingBalloonText(FProduct->ProductName), false, 5000);
}

// An up-to-date result gets only a balloon where there is a tray, while a newer version opens the
// frame at once. The signal comes last, so receivers find the frame already built.
void TQelTrayUpdater::XaqDoUpdateDataGet(bool shouldUpdate) {
  if (FController->Software().UpToDate()) {
    ShowResultBalloon();
  } else {
    BuildFrame(false);
  }
  if (shouldUpdate) emit OnShouldUpdate();
}

void TQelTrayUpdater::XaqDoCheckUpdateFailed() {
  if (FDestroying) return;
  SetTrayActive(true, true);
  ShowBalloon(FailedBalloonText(FController->FailureReason()), true, 5000);
  // Without a tray the frame is the only place to say it.
  if (!NotifyTrayIcon) BuildFrame(false);
}

void TQelTrayUpdater::ShowResultBalloon() {
  ShowBalloon(ResultBalloonText(FController->ConnexionReady(), FController->Software().UpToDate(),
                                FProduct->ProductName, FController->FailureReason()),
              false, 10000);
  FrameTimer->start();
  if (!NotifyTrayIcon) BuildFrame(false);
}

// Takes away only the tray icon, and only when nothing newer was found; an open frame stays open.
void TQelTrayUpdater::FrameTimerTimer() {
  FrameTimer->stop();
  if (FController->Software().UpToDate()) SetTrayActive(false, false);
}

// Shows the options only after a check that got through and found nothing newer. Otherwise
// BuildFrame picks the failure or new version view.
void TQelTrayUpdater::TrayIconClick() {
  BuildFrame(FController->ConnexionReady() && FController->Software().UpToDate());
}

void TQelTrayUpdater::BuildFrame(bool showOptions) {
  const TSoftwareObject& software = FController->Software();
  FFrameView = ChooseUpdaterView(showOptions, FController->ConnexionReady(), software.UpToDate());
  TUpdaterFrameFacts facts;
  facts.ProductName = FProduct->ProductName;
  facts.Version = software.Version();
  facts.WebVersion = software.LastWebVersion();
  facts.SiteAddress = GetQelSiteAddress();
  facts.FailureReason = FController->FailureReason();
  facts.PollPeriod = software.PollPeriod();
  FMainFrameLabel->setText(BuildUpdaterFrameHtml(FFrameView, facts));
  FrameTimer->start();
  AnimateFrame(true, !showOptions);
}

void TQelTrayUpdater::PlaceFrame(int alpha) {
  // FParent is a QPointer and turns null if the owner is deleted, in which case the primary screen
  // is used.
  QScreen* screen = FParent && FParent->screen() ? FParent->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const int height = MainFrameWidget->height();
  // It comes down from above and settles just above the task bar.
  const int lift = static_cast<int>(std::lround(255.0 / std::max(alpha, 1) * height));
  MainFrameWidget->move(area.right() - 2 - MainFrameWidget->width(), std::max(area.top(), area.bottom() - lift));
}

void TQelTrayUpdater::AnimateFrame(bool show, bool resize) {
  // Stopping partway does not emit finished, so an interrupted fade-out does not hide the frame.
  FFade->stop();
  if (!show) {
    // Starts from the present opacity to avoid a jump: a frame at 0.5 fades from 127.
    FFade->setStartValue(static_cast<int>(MainFrameWidget->windowOpacity() * 255));
    FFade->setEndValue(0);
    FFade->start();
    return;
  }
  if (resize || !FFrameDrawn) FMainFrameLabel->setFixedWidth(kFrameWidth);
  // The size must be settled first, because PlaceFrame works from the width and height. Placing
  // before show() keeps the frame from appearing at its old position.
  MainFrameWidget->adjustSize();
  PlaceFrame(1);
  MainFrameWidget->show();
  FFade->setStartValue(0);
  FFade->setEndValue(255);
  FFade->start();
  FFrameDrawn = true;
}

void TQelTrayUpdater::OpenUrl(const QString& url) {
  if (FUrlOpener) {
    FUrlOpener(url);
  } else {
    ShellOpen(url);
  }
}

void TQelTrayUpdater::FrameAnchorClick(const QString& anchor) {
  using namespace updater_anchor;
  // Each link starts a fade-out. Where a branch calls BuildFrame, the new fade-in stops it before
  // the window is hidden.
  AnimateFrame(false, false);
  if (anchor == kGotoSite) {
    OpenUrl(GetQelSiteAddress() + QStringLiteral("/products.php?app=trayupdater&autoDetectLang=1"));
  } else if (anchor == kShowOptions) {
    BuildFrame(true);
  } else if (anchor == kRetry) {
    // Forced, so the check does not wait for the poll period; its outcome is shown like that of
    // any other check.
    CheckForUpdate(true);
  } else if (anchor == kCloseOptions || anchor == kCloseMain) {
    SetTrayActive(false, false);
    FrameTimer->stop();
  } else if (anchor.left(8) == kDownload) {
    OpenUrl(GetProductPageUrl(*FProduct));
  } else if (anchor == kEachUse || anchor == kOnceAWeek || anchor == kOnceAMonth) {
    // Stored before the rebuild, because BuildFrame reads the period again to mark the chosen
    // line.
    FController->Software().WritePollPeriod(anchor == kEachUse ? 0 : anchor == kOnceAWeek ? 7 : 30);
    BuildFrame(true);
  }
}
