#include "foundation/controls/FrmGenericDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/controls/QelPanel.h"

namespace {

// Left to right as the strip shows them.
constexpr TMsgDlgBtn kStripOrder[] = {mbYes,   mbYesToAll, mbNo,    mbNoToAll, mbOK,   mbCancel,
                                      mbAbort, mbIgnore,   mbRetry, mbAll,     mbHelp, mbClose};

}  // namespace

TfrmGenericDialog::TfrmGenericDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmGenericDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  panelMain = new TQelPanel(this);
  panelMain->setObjectName(QStringLiteral("panelMain"));
  panelMain->SetBorderSize(0);
  panelMain->CanCollaps = panelMain->CanMove = panelMain->CanSize = panelMain->ShowButton = false;
  panelMain->SetColor(Qt::white);
  auto* main = new QVBoxLayout(panelMain);
  main->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  imgIcon = new QLabel(panelMain);
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  imgIcon->setContentsMargins(7, 5, 7, 3);
  imgIcon->setAlignment(Qt::AlignTop);
  imgIcon->hide();
  row->addWidget(imgIcon);
  HTMLabel1 = new QLabel(panelMain);
  HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
  HTMLabel1->setTextFormat(Qt::RichText);
  HTMLabel1->setWordWrap(true);
  HTMLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  HTMLabel1->setContentsMargins(4, 6, 4, 4);
  row->addWidget(HTMLabel1, 1);
  main->addLayout(row, 1);
  RadioGroup = new QGroupBox(panelMain);
  RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
  RadioGroup->setCursor(Qt::PointingHandCursor);
  FRadioLayout = new QVBoxLayout(RadioGroup);
  FRadios = new QButtonGroup(this);
  RadioGroup->hide();
  Edit = new QLineEdit(panelMain);
  Edit->setObjectName(QStringLiteral("Edit"));
  Edit->hide();
  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(10, 0, 10, 3);
  bottom->addWidget(RadioGroup);
  bottom->addWidget(Edit);
  main->addLayout(bottom);
  layout->addWidget(panelMain, 1);

  panelButtons = new QWidget(this);
  panelButtons->setObjectName(QStringLiteral("panelButtons"));
  auto* strip = new QHBoxLayout(panelButtons);
  strip->setContentsMargins(10, 3, 5, 3);
  cbGenericDialog = new QCheckBox(panelButtons);
  cbGenericDialog->setObjectName(QStringLiteral("cbGenericDialog"));
  strip->addWidget(cbGenericDialog, 1);
  for (TMsgDlgBtn b : kStripOrder) {
    auto* button = new QPushButton(ButtonCaption(b), panelButtons);
    button->setObjectName(QStringLiteral("bt") + ButtonCaption(b).remove(u' '));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, b] { Press(b); });
    strip->addWidget(button);
    ButtonOf[b] = button;
  }
  layout->addWidget(panelButtons);
}

void TfrmGenericDialog::SetRadioLines(const QStringList& lines, int choice) {
  for (QAbstractButton* b : FRadios->buttons()) {
    FRadios->removeButton(b);
    delete b;
  }
  for (int i = 0; i < lines.size(); ++i) {
    auto* radio = new QRadioButton(lines[i], RadioGroup);
    FRadios->addButton(radio, i);
    FRadioLayout->addWidget(radio);
    radio->setChecked(i == choice);
  }
}

int TfrmGenericDialog::RadioChoice() const { return FRadios->checkedId() < 0 ? 0 : FRadios->checkedId(); }

void TfrmGenericDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QPushButton* d = ButtonOf[DefaultButton]) d->setDefault(true);
  if (Edit->isVisible()) {
    Edit->setFocus();
    Edit->selectAll();
  }
}

void TfrmGenericDialog::Press(TMsgDlgBtn b) {
  fReturnValue = ModalResultOf(b);
  done(fReturnValue);
}

void TfrmGenericDialog::TakeResults(int result) {
  // Every answer but Help, Cancel and the close box keeps what the user entered;
  // a "No" too, so a remembered "No" keeps the dialog's own text and choice.
  if (result == 0 || result == 2) return;
  EditResult = Edit->text();
  RadioResult = RadioChoice();
}

int TfrmGenericDialog::Execute() {
  fReturnValue = 0;
  const int result = exec();
  fReturnValue = result;
  TakeResults(result);
  return result;
}
