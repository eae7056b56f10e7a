#include "apps/starter/window/FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include "apps/updater/window/QelTrayUpdater.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/locale/LocaliseText.h"

namespace {

constexpr int kWidth = 631;
constexpr int kHeight = 560;
constexpr int kTopBar = 49;
constexpr int kBottomBar = 31;
constexpr int kDockHeight = 64;
constexpr int kSiteLinkWidth = 60;
const QSize kButtonSize(160, 120);
// The form's colour: the colour that is see-through where the shape leaves the form.
const QColor kFormColour(0xA6, 0xA5, 0xFF);

QPixmap StarterPicture(const QString& name) { return QPixmap(QStringLiteral(":/starter/%1.png").arg(name)); }

// A caption wider than its button goes on two lines, broken at the last blank that fits.
QString WrappedCaption(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  for (qsizetype at = text.lastIndexOf(u' '); at > 0; at = text.lastIndexOf(u' ', at - 1)) {
    if (metrics.horizontalAdvance(text.left(at)) <= width) return text.left(at) + u'\n' + text.mid(at + 1);
  }
  return text;
}

}  // namespace

static void InitStarterResources() { Q_INIT_RESOURCE(starter); }

TStarterBalloon::TStarterBalloon(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("JvBalloonHint1"));
  setWordWrap(true);
  setTextFormat(Qt::RichText);
  setMaximumWidth(400);
  setMargin(8);
  setStyleSheet(QStringLiteral("QLabel { background: #FFFFE1; color: black; border: 1px solid #767676; }"));
  FHide = new QTimer(this);
  FHide->setSingleShot(true);
  connect(FHide, &QTimer::timeout, this, &QWidget::hide);
}

void TStarterBalloon::ShowFor(QWidget* anchor, const QString& header, const QString& text, int ms) {
  setText(QStringLiteral("<b>%1</b><br>%2").arg(header.toHtmlEscaped(), text.toHtmlEscaped()));
  setMinimumWidth(0);
  adjustSize();
  // Left-up of the button: the balloon ends where the button begins.
  const QPoint corner = anchor->mapToGlobal(QPoint(0, 0));
  move(std::max(0, corner.x() - width() + 24), std::max(0, corner.y() - height() + 12));
  show();
  FHide->start(ms);
}

void TStarterBalloon::Cancel() {
  FHide->stop();
  hide();
}

TForm_Main::TForm_Main(TStarterMain& main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FMain(main) {
  InitStarterResources();
  setObjectName(QStringLiteral("Form_Main"));
  setWindowTitle(QStringLiteral("Fenwix Starter"));
  setFixedSize(kWidth, kHeight);
  BuildComponents();
  // The rounded shape; outside it the form's colour is not drawn.
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 18, 18);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  setWindowOpacity(0);

  FFade = new QVariantAnimation(this);
  FFade->setDuration(kFadeMs);
  connect(FFade, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setWindowOpacity(v.toInt() / 255.0); });

  QelTrayUpdater = new TQelTrayUpdater(this);
  QelTrayUpdater->setObjectName(QStringLiteral("QelTrayUpdater"));

  Localiser = new TLocaliser(this);
  Localiser->setObjectName(QStringLiteral("Localiser"));
  Localiser->folder_name = QStringLiteral("Lang");
  Localiser->file_prefix = QStringLiteral("Starter_");
  Localiser->reg_key = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\Starter");
  Localiser->OnLocaleFileChanged = [this](TLocaliser&, TLocale_file*) { ApplyTranslation(); };
  Localiser->Loaded();
  // The table was built before the localiser existed: translate it now.
  ApplyTranslation();

  connect(&FMain, &TStarterMain::WaitStarted, this, [this] {
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  });
  connect(&FMain, &TStarterMain::WaitEnded, this, [this] {
    QApplication::restoreOverrideCursor();
    setEnabled(true);
  });
  connect(&FMain, &TStarterMain::CloseStarter, this, &QWidget::close);
  connect(&FMain, &TStarterMain::NotAnswered, this, &TForm_Main::ShowNotAnswered);
}

void TForm_Main::ShowNotAnswered(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("Msg_NotAnswered"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->open();
}

TForm_Main::~TForm_Main() {
  if (FMain.Waiting()) QApplication::restoreOverrideCursor();
}

void TForm_Main::BuildComponents() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Pnl_TOP = new QWidget(this);
  Pnl_TOP->setObjectName(QStringLiteral("Pnl_TOP"));
  Pnl_TOP->setFixedHeight(kTopBar);
  auto* top = new QHBoxLayout(Pnl_TOP);
  top->setContentsMargins(16, 0, 16, 0);
  Image1 = new QLabel(Pnl_TOP);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setText(
      QStringLiteral("<span style=\"font-size:18pt; font-weight:bold; color:white\">Fenwix</span>"
                     "<span style=\"font-size:18pt; color:#C8D8FF\"> Starter</span>"));
  img_Close = new QLabel(Pnl_TOP);
  img_Close->setObjectName(QStringLiteral("img_Close"));
  img_Close->setPixmap(StarterPicture(QStringLiteral("CLOSE")));
  img_Close->setCursor(Qt::PointingHandCursor);
  top->addWidget(Image1);
  top->addStretch();
  top->addWidget(img_Close);
  layout->addWidget(Pnl_TOP);

  Img_Background = new QWidget(this);
  Img_Background->setObjectName(QStringLiteral("Img_Background"));
  Img_Background->setMouseTracking(true);
  layout->addWidget(Img_Background, 1);

  IL_Main = new QWidget(this);
  IL_Main->setObjectName(QStringLiteral("IL_Main"));
  IL_Main->setFixedHeight(kDockHeight);
  auto* dock = new QHBoxLayout(IL_Main);
  dock->setContentsMargins(60, 2, 60, 2);
  const char* dockPictures[] = {"DOCK_DATA", "DOCK_VIDEO", "DOCK_MUSIC", "DOCK_TOOLS", "DOCK_EXTRAS"};
  const QStringList captions = StarterGroupCaptions();
  for (int i = 0; i < 5; ++i) {
    auto* entry = new QToolButton(IL_Main);
    entry->setObjectName(QStringLiteral("IL_Main_%1").arg(captions[i]));
    entry->setIcon(StarterPicture(QLatin1String(dockPictures[i])));
    entry->setIconSize(QSize(40, 40));
    entry->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    entry->setAutoRaise(true);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setFocusPolicy(Qt::NoFocus);
    entry->setCheckable(true);
    entry->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; font-weight: bold; border: none; padding: 2px 8px; }"
        "QToolButton:checked, QToolButton:hover { background: rgba(255, 255, 255, 50); border-radius: 6px; }"));
    connect(entry, &QToolButton::clicked, this, [this, i] { PutStartAppTableToComp(E_StarterGroup(i)); });
    dock->addWidget(entry);
    FDock.push_back(entry);
  }
  layout->addWidget(IL_Main);

  AdvSmoothPanel1 = new QWidget(this);
  AdvSmoothPanel1->setObjectName(QStringLiteral("AdvSmoothPanel1"));
  AdvSmoothPanel1->setFixedHeight(kBottomBar);
  layout->addWidget(AdvSmoothPanel1);

  for (QWidget* w :
       {Pnl_TOP, static_cast<QWidget*>(Image1), Img_Background, AdvSmoothPanel1, static_cast<QWidget*>(img_Close)})
    w->installEventFilter(this);
  JvBalloonHint1 = new TStarterBalloon(this);

  Lb_EmptyGroup = new QLabel(this);
  Lb_EmptyGroup->setObjectName(QStringLiteral("Lb_EmptyGroup"));
  Lb_EmptyGroup->setGeometry(50, kTopBar + 150, kWidth - 100, 80);
  Lb_EmptyGroup->setAlignment(Qt::AlignCenter);
  Lb_EmptyGroup->setWordWrap(true);
  Lb_EmptyGroup->setTextFormat(Qt::RichText);
  Lb_EmptyGroup->setStyleSheet(QStringLiteral("QLabel { font-size: 11pt; font-weight: bold; color: #10203A; }"));
  connect(Lb_EmptyGroup, &QLabel::linkActivated, this, [this] { FMain.OpenSite(); });
  Lb_EmptyGroup->hide();
}

void TForm_Main::ApplyTranslation() {
  FMain.Groups().UpdateTranslation();
  img_Close->setToolTip(LocaliseText(QStringLiteral("Close FenwixDVD starter")));
  Img_Background->setToolTip(LocaliseText(QStringLiteral("Visit Qel web site...")));
  Lb_EmptyGroup->setText(
      QStringLiteral("%1<br><a href=\"site\">%2</a>")
          .arg(LocaliseText(QStringLiteral("The maker's other products are not part of this suite.")).toHtmlEscaped(),
               LocaliseText(QStringLiteral("Visit Qel web site...")).toHtmlEscaped()));
  const QStringList captions = StarterGroupCaptions();
  const QString hints[] = {QStringLiteral("<B>Data :</B> Burn files for backup or to take them with you"),
                           QStringLiteral("<B>Video :</B> Burn video files for backup or to take them with you"),
                           QStringLiteral("<B>Music :</B> Burn music files for backup or to take them with you"),
                           QString(), QString()};
  for (size_t i = 0; i < FDock.size(); ++i) {
    FDock[i]->setText(LocaliseText(captions[int(i)]));
    FDock[i]->setToolTip(hints[i].isEmpty() ? QString() : LocaliseText(hints[i]));
  }
  if (FMain.CurrentGroup() != E_StarterGroup::Sg_All) PutStartAppTableToComp(FMain.CurrentGroup(), true);
}

std::vector<QToolButton*> TForm_Main::Buttons() const {
  std::vector<QToolButton*> buttons;
  for (const auto& b : FButtons)
    if (b) buttons.push_back(b);
  return buttons;
}

QToolButton* TForm_Main::DockEntry(E_StarterGroup group) const { return FDock.at(size_t(group)); }

QToolButton* TForm_Main::MakeButton(const TStarterItem& item, QPoint at) {
  auto* button = new QToolButton(this);
  button->setObjectName(QStringLiteral("Btn_%1").arg(item.FRef));
  button->hide();
  button->setFixedSize(kButtonSize);
  button->setIconSize(QSize(70, 70));
  QIcon icon;
  QPixmap normal = StarterPicture(item.Picture());
  QPixmap hot = StarterPicture(QStringLiteral("HOT_") + item.Picture());
  if (normal.isNull() && !item.FInstalled) {
    // No download picture of its own: its start picture, greyed, says it is not here.
    QStyleOption option;
    option.initFrom(this);
    normal = hot = style()->generatedIconPixmap(QIcon::Disabled,
                                                StarterPicture(QStringLiteral("IMG_START_") + item.FRef), &option);
  }
  if (!normal.isNull()) {
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(hot, QIcon::Active);
  }
  button->setIcon(icon);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral(
      "QToolButton { font-size: 10pt; font-weight: bold; color: #10203A; border: none; background: transparent; }"
      "QToolButton:hover { background: rgba(255, 255, 255, 70); border-radius: 12px; }"));
  QFont bold = button->font();
  bold.setPointSize(10);
  bold.setBold(true);
  button->setText(WrappedCaption(item.FTranslatedName, QFontMetrics(bold), kButtonSize.width() - 8));
  button->setProperty("caption", item.FTranslatedName);
  button->setProperty("balloonText", item.FTranslatedDescription);
  button->installEventFilter(this);
  connect(button, &QToolButton::clicked, this, [this, &item] {
    JvBalloonHint1->Cancel();
    FMain.Execute(item);
  });
  button->move(at);
  // Shown growing from its centre.
  auto* grow = new QPropertyAnimation(button, "geometry", button);
  grow->setDuration(kButtonAnimationMs);
  grow->setStartValue(QRect(at + QPoint(kButtonSize.width() / 2, kButtonSize.height() / 2), QSize(1, 1)));
  grow->setEndValue(QRect(at, kButtonSize));
  button->show();
  grow->start(QAbstractAnimation::DeleteWhenStopped);
  return button;
}

void TForm_Main::PutStartAppTableToComp(E_StarterGroup group, bool force) {
  const bool changed = FMain.ChooseGroup(group);
  for (size_t i = 0; i < FDock.size(); ++i) FDock[i]->setChecked(E_StarterGroup(i) == FMain.CurrentGroup());
  if (!changed && !force) return;
  JvBalloonHint1->Cancel();
  for (const auto& old : FButtons) {
    if (!old) continue;
    // Hidden shrinking to its centre, then freed.
    const QRect from = old->geometry();
    auto* shrink = new QPropertyAnimation(old.data(), "geometry", old.data());
    shrink->setDuration(kButtonAnimationMs);
    shrink->setStartValue(from);
    shrink->setEndValue(QRect(from.center(), QSize(1, 1)));
    connect(shrink, &QPropertyAnimation::finished, old.data(), &QObject::deleteLater);
    old->setEnabled(false);
    shrink->start(QAbstractAnimation::DeleteWhenStopped);
  }
  FButtons.clear();
  const auto& items = FMain.Groups().Group(group).Items;
  const auto positions = StarterButtonPositions(items.size());
  for (size_t i = 0; i < positions.size(); ++i) FButtons.push_back(MakeButton(*items[i], positions[i]));
  Lb_EmptyGroup->setVisible(items.empty());
}

void TForm_Main::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FActivated) return;
  FActivated = true;
  QTimer::singleShot(0, this, &TForm_Main::FirstActivation);
}

void TForm_Main::FirstActivation() {
  Fade(true);
  PutStartAppTableToComp(E_StarterGroup::Sg_Data);
}

void TForm_Main::Fade(bool in) {
  FFade->stop();
  FFade->setStartValue(in ? 0 : 255);
  FFade->setEndValue(in ? 255 : 0);
  FFade->start();
}

void TForm_Main::closeEvent(QCloseEvent* event) {
  if (FFadedOut || !isVisible()) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  if (FClosing) return;
  FClosing = true;
  JvBalloonHint1->Cancel();
  Fade(false);
  connect(FFade, &QVariantAnimation::finished, this, [this] {
    FFadedOut = true;
    close();
  });
}

void TForm_Main::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kFormColour);
  QPainterPath body;
  body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0, QColor(0x1E, 0x3C, 0x78));
  const double top = double(kTopBar) / kHeight, dock = double(kHeight - kBottomBar - kDockHeight) / kHeight;
  background.setColorAt(top - 0.001, QColor(0x2B, 0x55, 0xA0));
  background.setColorAt(top, QColor(0xEE, 0xF3, 0xFB));
  background.setColorAt(dock - 0.001, QColor(0xC9, 0xD8, 0xF0));
  background.setColorAt(dock, QColor(0x2B, 0x55, 0xA0));
  background.setColorAt(1, QColor(0x14, 0x2A, 0x55));
  p.fillPath(body, background);
  // The site link in the top right of the background.
  const QRect bg = Img_Background->geometry();
  p.setPen(QColor(0x2B, 0x55, 0xA0));
  QFont f = font();
  f.setPointSize(8);
  p.setFont(f);
  p.drawText(QRect(bg.right() - kSiteLinkWidth - 4, bg.top() + 4, kSiteLinkWidth, 20), Qt::AlignRight,
             QStringLiteral("qel"));
}

bool TForm_Main::InSiteLink(QPoint p) const {
  const QRect bg = Img_Background->rect();
  return p.x() >= bg.width() - kSiteLinkWidth && p.y() < kTopBar;
}

void TForm_Main::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  QWidget::mousePressEvent(event);
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
  if (auto* button = qobject_cast<QToolButton*>(watched)) {
    if (event->type() == QEvent::Enter) {
      JvBalloonHint1->ShowFor(button, button->property("caption").toString() + QStringLiteral(" :"),
                              button->property("balloonText").toString(), 15000);
    } else if (event->type() == QEvent::Leave) {
      JvBalloonHint1->Cancel();
    }
    return false;
  }
  if (watched == Img_Background && event->type() == QEvent::MouseMove) {
    const auto* move = static_cast<QMouseEvent*>(event);
    Img_Background->setCursor(InSiteLink(move->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return false;
  }
  if (event->type() != QEvent::MouseButtonPress) return false;
  const auto* press = static_cast<QMouseEvent*>(event);
  if (press->button() != Qt::LeftButton) return false;
  if (watched == img_Close) {
    close();
    return true;
  }
  if (watched == Img_Background && InSiteLink(press->position().toPoint())) {
    FMain.OpenSite();
    return true;
  }
  // Dragged by its bars, its logo and its background.
  if (windowHandle()) windowHandle()->startSystemMove();
  return true;
}
