#include "apps/engine/window/FrmMsBehaviour.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"

TfrmMsBehaviour::TfrmMsBehaviour(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMsBehaviour"));
  setWindowTitle(LocaliseText("Multisession media detected"));
  setWindowFlag(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  auto* text =
      new QLabel(LocaliseText("A writable media has been detected. This media already contains some data stored in "
                              "precedent session(s). "),
                 this);
  text->setWordWrap(true);
  layout->addWidget(text);
  Rg_Action = new QGroupBox(LocaliseText(" Which action should I take ? "), this);
  Rg_Action->setObjectName(QStringLiteral("Rg_Action"));
  auto* radios = new QVBoxLayout(Rg_Action);
  Actions = new QButtonGroup(this);
  const char* items[] = {"Do not use that media (it'll be ejected)",
                         "Write the current data and leave the CD writable for further sessions",
                         "Write the current data and close the CD (will not accept further data)"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(LocaliseText(items[i]), Rg_Action);
    Actions->addButton(radio, i);
    radios->addWidget(radio);
  }
  layout->addWidget(Rg_Action);
  CkErase = new QCheckBox(LocaliseText("Erase the media before writing"), this);
  CkErase->setObjectName(QStringLiteral("CkErase"));
  CkErase->setToolTip(LocaliseText("If checked, the media will be erased. All the previous data will be lost."));
  CkErase->hide();
  layout->addWidget(CkErase);
  auto* ok = new QPushButton(LocaliseText("Ok"), this);
  ok->setObjectName(QStringLiteral("BtOk"));
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Actions, &QButtonGroup::idClicked, this, &TfrmMsBehaviour::Rg_ActionClick);
}

void TfrmMsBehaviour::Rg_ActionClick(int index) { CkErase->setEnabled(index != 0); }

bool TfrmMsBehaviour::Execute(uint8_t& Action, bool& Erasable) {
  CkErase->setChecked(false);
  CkErase->setEnabled(false);
  CkErase->setVisible(Erasable);
  Actions->button(0)->setChecked(true);
  PlaceCentred(*this);
  if (exec() != QDialog::Accepted) return false;
  Action = uint8_t(Actions->checkedId() + 1);
  Erasable = CkErase->isChecked();
  return true;
}
