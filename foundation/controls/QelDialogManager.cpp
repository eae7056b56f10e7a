#include "foundation/controls/QelDialogManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "foundation/controls/FrmGenericDialog.h"
#include "foundation/controls/QelPanel.h"
#include "foundation/controls/ScreenPlacement.h"
#include "platform/registry/Registry.h"

using fenwix::platform::Registry;

namespace {

const QString kTipKey = QStringLiteral("regKeyTip");
const QString kShown = QStringLiteral("-1");

QStyle::StandardPixmap IconOf(TMsgDlgType t) {
  switch (t) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
  }
}

}  // namespace

TQelDialogManager::TQelDialogManager(QObject* parent) : QObject(parent), Font(QApplication::font()) {
  ColorOutside = QApplication::palette().color(QPalette::Button);
  TQelDialogsBody& tip = FDialogs.Add();
  tip.RegKey = kTipKey;
  tip.Caption = QStringLiteral("Tip");
  tip.HTMLText = {QStringLiteral("You just disabled a dialog.<br>"),
                  QStringLiteral("Your previous answer will be aplyed on all similar dialogs.<br>")};
  tip.ButtonSet = Buttons({mbOK});
  tip.DefaultButton = mbOK;
}

int TQelDialogManager::Display(const QString& iRegKey, const QString& iMsg, const QString& iCaption,
                               TMsgDlgType iDlgType, TMsgDlgButtons iButtons, TMsgDlgBtn iDefaultButton) {
  TQelDialogsBody* dialog = FDialogs.Find(iRegKey);
  if (dialog) {
    if (!iMsg.isEmpty()) {
      dialog->HTMLText = SplitDialogText(iMsg);
      if (!iCaption.isEmpty()) {
        dialog->Caption = iCaption;
        if (iDlgType != mtCustom) {
          dialog->SetDialogType(iDlgType);
          if (iButtons != 0) {
            dialog->ButtonSet = iButtons;
            if (iDefaultButton != mbIgnore) dialog->DefaultButton = iDefaultButton;
          }
        }
      }
    }
  } else {
    dialog = &FDialogs.Add();
    dialog->Caption = iCaption;
    dialog->HTMLText = SplitDialogText(iMsg);
    dialog->RegKey = iRegKey;
    dialog->ButtonSet = iButtons;
    dialog->DefaultButton = iDefaultButton;
    dialog->SetDialogTypeOnly(iDlgType);
  }
  return Show(*dialog);
}

void TQelDialogManager::ResetRegistry() {
  try {
    Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (!reg.OpenKey(KeyPath(), false)) return;
    for (int i = 0; i < FDialogs.Count(); ++i)
      if (reg.ValueExists(FDialogs.Items(i).RegKey)) reg.WriteString(FDialogs.Items(i).RegKey, kShown);
  } catch (const fenwix::platform::ERegistryException&) {
  }
}

int TQelDialogManager::Show(TQelDialogsBody& dialog) {
  if (ApplicationRegistryPath.isEmpty()) return -1;
  std::optional<Registry> reg;
  try {
    reg.emplace(fenwix::platform::HKEY_CURRENT_USER);
    if (!reg->OpenKey(KeyPath(), true)) reg.reset();
  } catch (const fenwix::platform::ERegistryException&) {
    reg.reset();  // shown, and no answer is kept
  }
  if (reg && reg->ValueExists(dialog.RegKey)) {
    bool ok = false;
    int stored = kShown.toInt();
    try {
      stored = reg->ReadString(dialog.RegKey).trimmed().toInt(&ok);
    } catch (const fenwix::platform::ERegistryException&) {
    }
    // A value that is not a number is taken as "shown": the dialog keeps working.
    if (ok && stored != -1) {
      if (!dialog.DlgRadioGroup.Visible) return stored;
      dialog.DlgRadioGroup.ChoiceIndex = stored;
      return 1;
    }
  }

  TfrmGenericDialog form(ParentWidget);
  form.setFont(Font);
  form.HTMLabel1->setFont(Font);
  form.DefaultButton = dialog.DefaultButton;
  Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint;
  if (dialog.DisplaySystemCloseButton) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  form.setWindowFlags(flags);
  if (dialog.DialogType() != mtCustom) {
    form.imgIcon->setPixmap(form.style()->standardIcon(IconOf(dialog.DialogType())).pixmap(32, 32));
    form.imgIcon->show();
  }
  QPalette outside = form.palette();
  outside.setColor(QPalette::Window, ColorOutside);
  form.setPalette(outside);
  form.panelMain->SetColor(ColorInsde);
  form.cbGenericDialog->setVisible(dialog.DlgCheckBox.Visible);
  form.cbGenericDialog->setChecked(dialog.DlgCheckBox.Checked);
  form.cbGenericDialog->setText(dialog.DlgCheckBox.Text);
  form.setWindowTitle(dialog.Caption);
  form.HTMLabel1->setText(dialog.HTMLText.join(QString()));
  form.Edit->setVisible(dialog.DlgEdit.Visible);
  form.Edit->setText(dialog.DlgEdit.Text);
  const bool radio = dialog.DlgRadioGroup.Visible && !dialog.DlgRadioGroup.Lines.isEmpty();
  form.RadioGroup->setVisible(radio);
  if (radio) form.SetRadioLines(dialog.DlgRadioGroup.Lines, dialog.DlgRadioGroup.ChoiceIndex);
  form.EditResult = dialog.DlgEdit.Text;
  form.RadioResult = dialog.DlgRadioGroup.ChoiceIndex;
  Layout(form, dialog);
  form.adjustSize();
  form.move(PlaceFor(form.frameGeometry().size()));

  int r = 0;
  if (OnExecute) {
    r = OnExecute(form);
    form.TakeResults(r);
  } else {
    r = form.Execute();
  }
  if (r != 0 && r != 2) {
    if (dialog.DlgEdit.Visible) dialog.DlgEdit.Text = form.EditResult;
    if (radio) dialog.DlgRadioGroup.ChoiceIndex = form.RadioResult;
    // A radio dialog's stored value is its choice, given back as OK: only an OK
    // answer may be remembered there, or a remembered "No" would come back as OK.
    if (dialog.DlgCheckBox.Visible && form.cbGenericDialog->isChecked() && reg && (!radio || r == 1)) {
      try {
        reg->WriteString(dialog.RegKey, QString::number(radio ? form.RadioResult : r));
      } catch (const fenwix::platform::ERegistryException&) {
      }
      reg.reset();
      if (dialog.RegKey != kTipKey)
        if (TQelDialogsBody* tip = FDialogs.Find(kTipKey)) Show(*tip);
    }
  }
  return r;
}

QPoint TQelDialogManager::PlaceFor(const QSize& size) const {
  const QWidget* owner = ParentWidget ? ParentWidget->window() : nullptr;
  if (owner && Position == poMainFormCenter)
    while (owner->parentWidget()) owner = owner->parentWidget()->window();
  QRect area;
  if (owner && Position != poScreenCenter && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  const QPoint centred = area.center() - QPoint(size.width() / 2, size.height() / 2);
  // Over an owner partly off the screens, the dialog still opens where it can be reached.
  return KeepOnScreen(QRect(centred, size), AvailableScreens());
}

void TQelDialogManager::Layout(TfrmGenericDialog& form, const TQelDialogsBody& dialog) const {
  const QFontMetrics fm(Font);
  int h = 25, w = 55, n = 0;
  for (int b = mbYes; b <= mbClose; ++b) {
    QPushButton* button = form.ButtonOf[b];
    const bool shown = Has(dialog.ButtonSet, TMsgDlgBtn(b));
    button->setVisible(shown);
    if (!shown) continue;
    ++n;
    h = std::max(h, fm.height());
    w = std::max(w, fm.horizontalAdvance(button->text()) + 20);
  }
  for (QPushButton* button : form.ButtonOf) button->setFixedSize(w, h);
  const QString boxText = dialog.DlgCheckBox.Visible ? dialog.DlgCheckBox.Text : QString();
  const int t = fm.horizontalAdvance(boxText) + n * (w + 10) + 13;
  const int width = std::max({std::max(t, 380) + 20, fm.horizontalAdvance(dialog.Caption)});
  int strip = h + 10;
  if (dialog.DlgCheckBox.Visible) strip = std::max(strip, fm.height());
  form.panelButtons->setFixedHeight(strip);

  int height = 0, lineHeight = 0;
  const int lH = fm.height();
  for (const QString& line : dialog.HTMLText) {
    lineHeight = std::max(fm.height(), lH);
    height += lineHeight;
    const int textWidth = fm.horizontalAdvance(line);
    if (width > 0) height += lineHeight * (textWidth / width);
  }
  height += lineHeight + 2 * form.panelMain->BorderSize() + strip;
  int r = 0;
  if (form.RadioGroup->isVisibleTo(&form)) {
    r = int(dialog.DlgRadioGroup.Lines.size()) * (lH + 15);
    form.RadioGroup->setFixedHeight(r);
    height += 6;
  }
  if (form.Edit->isVisibleTo(&form)) {
    r += lH + 6;
    height += r;
  }
  form.setFixedSize(width, std::max(height, r + 100));
}
