#include "apps/engine/window/FrmSelectWriter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "apps/engine/core/EngineRun.h"
#include "foundation/controls/ScreenPlacement.h"
#include "apps/manager/project/FenwixProject.h"
#include "drive/media/MediaInsertedDetails.h"
#include "foundation/controls/QelDialogManager.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"

namespace {

constexpr char kIsoEntry = '*';  // the item data of the ISO image file

bool SameDisc(const TDiscDetails& a, const TDiscDetails& b) {
  return a.Present == b.Present && a.Profile == b.Profile && a.DiscStatus == b.DiscStatus && a.Sessions == b.Sessions &&
         a.FreeSize == b.FreeSize && a.BlankSize == b.BlankSize;
}

}  // namespace

TFrm_SelectWriter::TFrm_SelectWriter(TEngineRun& run, QWidget* parent) : QDialog(parent), FRun(run) {
  setObjectName(QStringLiteral("Frm_SelectWriter"));
  setWindowTitle(LocaliseText("Destination"));
  setWindowFlag(Qt::Tool);
  setMinimumSize(323, 250);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(LocaliseText("Burner devices :"), this), 0, 0, 1, 2);
  cb_Writers = new QComboBox(this);
  cb_Writers->setObjectName(QStringLiteral("cb_Writers"));
  cb_Writers->setIconSize(QSize(16, 16));
  cb_Writers->setMinimumContentsLength(28);
  grid->addWidget(cb_Writers, 1, 0);
  Cb_RefreshWriters = new QToolButton(this);
  Cb_RefreshWriters->setObjectName(QStringLiteral("Cb_RefreshWriters"));
  Cb_RefreshWriters->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  Cb_RefreshWriters->setToolTip(LocaliseText("Refresh writer list"));
  grid->addWidget(Cb_RefreshWriters, 1, 1);
  grid->addWidget(new QLabel(LocaliseText("Write speed :"), this), 2, 0, 1, 2);
  CB_WriteSpeeds = new QComboBox(this);
  CB_WriteSpeeds->setObjectName(QStringLiteral("CB_WriteSpeeds"));
  grid->addWidget(CB_WriteSpeeds, 3, 0, 1, 2);
  grid->addWidget(new QLabel(LocaliseText("Volume name :"), this), 4, 0, 1, 2);
  EdVolumeName = new QLineEdit(this);
  EdVolumeName->setObjectName(QStringLiteral("EdVolumeName"));
  EdVolumeName->setMaxLength(32);
  EdVolumeName->installEventFilter(this);
  grid->addWidget(EdVolumeName, 5, 0, 1, 2);
  BHint = new QLabel(this);
  BHint->setObjectName(QStringLiteral("BHint"));
  BHint->setWordWrap(true);
  BHint->setFrameShape(QFrame::StyledPanel);
  BHint->setStyleSheet(
      QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #767676; border-radius: 6px; "
                     "padding: 4px; }"));
  BHint->hide();
  grid->addWidget(BHint, 6, 0, 1, 2);
  grid->setRowStretch(7, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BtOk = new QPushButton(LocaliseText("OK"), this);
  BtOk->setObjectName(QStringLiteral("BtOk"));
  BtOk->setDefault(true);
  BtCancel = new QPushButton(LocaliseText("Cancel"), this);
  BtCancel->setObjectName(QStringLiteral("BtCancel"));
  buttons->addWidget(BtOk);
  buttons->addWidget(BtCancel);
  grid->addLayout(buttons, 8, 0, 1, 2);

  QelDialogManager = new TQelDialogManager(this);
  QelDialogManager->setObjectName(QStringLiteral("QelDialogManager"));
  QelDialogManager->ApplicationRegistryPath = QStringLiteral("Software\\Qel\\FenwixDVD 5");
  QelDialogManager->ParentWidget = this;
  TQelDialogsBody& sw = QelDialogManager->Dialogs().Add();
  sw.RegKey = QStringLiteral("Dlg_SwitchToMultisession");
  sw.SetDialogType(mtConfirmation);
  sw.ButtonSet = Buttons({mbYes, mbNo});
  sw.DefaultButton = mbYes;
  sw.HTMLText = {LocaliseText("Selected writer contain an opened multisession disc.") + "<br>",
                 LocaliseText("If you want to keep already burnt data and add another sessions, you must switch to "
                              "multisession project mode.") +
                     "<br>",
                 "<b>" + LocaliseText("Do you want to switch to multisession mode now?") + "</b>"};
  TQelDialogsBody& close = QelDialogManager->Dialogs().Add();
  close.RegKey = QStringLiteral("Dlg_CloseMultisession");
  close.SetDialogType(mtInformation);
  close.ButtonSet = Buttons({mbYes, mbNo, mbCancel});
  close.HTMLText = {LocaliseText("You are starting to add a new session on a multisession disc.") + "<br>",
                    LocaliseText("Do you want to close this disc after write?")};

  PollTimer.setInterval(2000);
  connect(&PollTimer, &QTimer::timeout, this, &TFrm_SelectWriter::Poll);
  connect(cb_Writers, qOverload<int>(&QComboBox::activated), this, [this](int) {
    FRefusal.clear();
    WriterSelected();
  });
  connect(Cb_RefreshWriters, &QToolButton::clicked, this, &TFrm_SelectWriter::FillWriters);
  connect(BtOk, &QPushButton::clicked, this, &TFrm_SelectWriter::OkClick);
  connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_SelectWriter::reject() {
  // Cancel, Escape and the close box alike.
  AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
  QDialog::reject();
}

TFrm_SelectWriter::~TFrm_SelectWriter() = default;

bool TFrm_SelectWriter::IsoSelected() const {
  return cb_Writers->currentIndex() >= 0 && cb_Writers->currentData().toInt() == kIsoEntry;
}

char TFrm_SelectWriter::SelectedLetter() const {
  return cb_Writers->currentIndex() >= 0 && !IsoSelected() ? char(cb_Writers->currentData().toInt()) : 0;
}

void TFrm_SelectWriter::FillWriters() {
  TFenwixProject& project = FRun.Project();
  cb_Writers->clear();
  for (const auto& [letter, text] : FRun.Writers(true)) {
    // A drive's own description names its letter already ("[R] ...").
    const bool named = text.startsWith(QStringLiteral("[%1]").arg(QLatin1Char(letter)));
    cb_Writers->addItem(style()->standardIcon(QStyle::SP_DriveCDIcon),
                        named ? text : QStringLiteral("%1: %2").arg(QLatin1Char(letter)).arg(text), int(letter));
  }
  const TProjectKindInfo& kind = project.KindInfo();
  if (kind.IsoTargetAllowed)
    cb_Writers->addItem(style()->standardIcon(QStyle::SP_FileIcon), LocaliseText("ISO image file"), int(kIsoEntry));
  const int wanted = cb_Writers->findData(int(project.DefaultWriter()));
  cb_Writers->setCurrentIndex(wanted >= 0 ? wanted : (cb_Writers->count() > 0 ? 0 : -1));
  Cb_RefreshWriters->setEnabled(!kind.FixedTarget);
  WriterSelected();
}

void TFrm_SelectWriter::FillSpeeds(const TDiscDetails& disc) {
  CB_WriteSpeeds->clear();
  const TMediaInsertedDetails* media = FRun.MediaDetails();
  const QString list = media ? media->Speeds() : disc.Speeds.join(u'\n');
  // "Max" first and by default; a speed named for the run is preselected instead.
  CB_WriteSpeeds->addItem(LocaliseText("Max"));
  CB_WriteSpeeds->addItems(list.split(u'\n', Qt::SkipEmptyParts));
  const float wanted = TFxCDTweak::SpeedFromText(FRun.PreselectedWriteSpeed());
  const int index = wanted > 0 ? TMediaInsertedDetails::FindSpeedIndex(list, wanted) : -1;
  FPreselectedSpeed = index + 1;
  CB_WriteSpeeds->setCurrentIndex(FPreselectedSpeed);
  CB_WriteSpeeds->setEnabled(FRun.DiscSuits());
}

void TFrm_SelectWriter::WriterSelected() {
  if (cb_Writers->currentIndex() < 0) {
    BtOk->setText(LocaliseText("Please select a writer"));
    ShowHint("\n\n" + LocaliseText("No writer found on your computer") + "\n" +
             LocaliseText("Plug your writer and click on refresh button"));
    return;
  }
  if (IsoSelected()) {
    BtOk->setText(LocaliseText("Ok"));
    CB_WriteSpeeds->clear();
    CB_WriteSpeeds->setEnabled(false);
    ShowHint(LocaliseText("ISO image file") + "\n" + LocaliseText("The project is written into an image file."));
    return;
  }
  const TDiscDetails& disc = FRun.LookAtWriter(SelectedLetter());
  FLastDisc = disc;
  BtOk->setText(FRun.DiscSuits() ? LocaliseText("Ok") : LocaliseText("Can't start"));
  if (FRun.MultisessionSwitchOffered()) {
    const bool yes = QelDialogManager->Display(QStringLiteral("Dlg_SwitchToMultisession")) == 6;
    FRun.AnswerMultisessionSwitch(yes);
    if (yes) {
      FillWriters();
      return;
    }
  }
  cb_Writers->setToolTip(cb_Writers->currentText());
  FillSpeeds(disc);
  ShowHint(StatusWithRefusal());
}

QString TFrm_SelectWriter::StatusWithRefusal() const {
  // The refusal heads the hint until another disc is in: the tray it opened must not
  // hide why.
  if (FRefusal.isEmpty()) return FRun.DiscStatusText();
  const QString status = FRun.DiscStatusText();
  return FRefusal + u'\n' + status.section(u'\n', 0, 0) + u'\n' + status.section(u'\n', 1);
}

void TFrm_SelectWriter::Poll() {
  if (cb_Writers->currentIndex() < 0 || IsoSelected()) return;
  const TDiscDetails& disc = FRun.LookAtWriter(SelectedLetter());
  if (SameDisc(disc, FLastDisc)) return;
  if (disc.Present) FRefusal.clear();
  FillWriters();
}

void TFrm_SelectWriter::ShowHint(const QString& text) {
  if (text == FLastHint && BHint->isVisible()) return;
  FLastHint = text;
  // The header in bold, the explanation below it.
  QStringList lines = text.trimmed().split(u'\n');
  QString html = QStringLiteral("<b>%1</b>").arg(lines.takeFirst().toHtmlEscaped());
  for (const QString& line : lines) html += QStringLiteral("<br>") + line.toHtmlEscaped();
  BHint->setText(html);
  BHint->show();
  // The dialog grows with a longer explanation, so that none of it is cut off.
  const int needed = layout()->totalHeightForWidth(width());
  if (needed > height()) resize(width(), needed);
}

void TFrm_SelectWriter::OkClick() {
  if (cb_Writers->currentIndex() < 0) {
    cb_Writers->showPopup();
    ShowHint("\n\n" + LocaliseText("No writer found on your computer") + "\n" +
             LocaliseText("Plug your writer and click on refresh button"));
    return;
  }
  TWriterChoice choice;
  choice.IsoFile = IsoSelected();
  choice.Letter = SelectedLetter();
  // Only a speed the user picked: an unchanged box leaves the run its own speed.
  const int speed = CB_WriteSpeeds->currentIndex();
  if (speed >= 0 && speed != FPreselectedSpeed)
    choice.Speed = speed == 0 ? QStringLiteral("Max") : CB_WriteSpeeds->currentText();
  choice.VolumeName = EdVolumeName->text();
  choice.VolumeNameEdited = EdVolumeName->isEnabled() && EdVolumeName->text() != FShownVolumeName;
  if (!choice.IsoFile) {
    FRun.LookAtWriter(choice.Letter);
    if (!FRun.DiscSuits()) {
      FLastHint.clear();
      ShowHint(FRun.DiscStatusText());
      return;
    }
  }
  if (!FRun.AcceptWriter(choice)) {
    FRefusal = FRun.Refusal();
    FLastHint.clear();
    ShowHint(StatusWithRefusal());
    return;
  }
  accept();
}

void TFrm_SelectWriter::UpperCaseVolumeName() {
  EdVolumeName->setText(EdVolumeName->text().toUpper().replace(u' ', u'_'));
  EdVolumeName->selectAll();
}

bool TFrm_SelectWriter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdVolumeName) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_U && key->modifiers() == Qt::ControlModifier) {
        UpperCaseVolumeName();
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonPress && FSelectAllOnClick) {
      FSelectAllOnClick = false;
      QTimer::singleShot(0, EdVolumeName, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut) {
      FSelectAllOnClick = true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TFrm_SelectWriter::Execute() {
  TFenwixProject& project = FRun.Project();
  if (project.ProjectMode() == PROJECT_KIND_CREATEISO) return true;
  FillWriters();
  switch (project.ProjectMode()) {
    case PROJECT_KIND_AUDIOCD:
      EdVolumeName->setMaxLength(32767);  // the explanation is longer than a label
      EdVolumeName->setText(LocaliseText("Audio CD mode, can't change volume name"));
      EdVolumeName->setEnabled(false);
      break;
    case PROJECT_KIND_BURNISO:
      EdVolumeName->setMaxLength(32767);
      EdVolumeName->setText(LocaliseText("ISO image, can't change original volume name"));
      EdVolumeName->setEnabled(false);
      break;
    default:
      EdVolumeName->setText(FRun.VolumeName().isEmpty() ? project.ProjectName() : FRun.VolumeName());
      EdVolumeName->setEnabled(true);
  }
  FShownVolumeName = EdVolumeName->text();
  if (!project.KindInfo().FixedTarget) PollTimer.start();
  PlaceCentred(*this);
  const bool ok = exec() == QDialog::Accepted;
  PollTimer.stop();
  return ok;
}
