#include "apps/engine/window/FrmIsoProblem.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"

TFrmIsoProblem::TFrmIsoProblem(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmIsoProblem"));
  setWindowTitle(LocaliseText("Problem during ISO file generation"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(LocaliseText("A problem have occured while generating the image"), this), 0, 0, 1, 2);
  grid->addWidget(new QLabel(LocaliseText("File :"), this), 1, 0);
  LbFile = new QLabel(this);
  LbFile->setObjectName(QStringLiteral("LbFile"));
  grid->addWidget(LbFile, 1, 1);
  lbexplain = new QLabel(this);
  lbexplain->setObjectName(QStringLiteral("lbexplain"));
  lbexplain->setWordWrap(true);
  grid->addWidget(lbexplain, 2, 0, 1, 2);
  CkDontAsk = new QCheckBox(LocaliseText("Do not ask next time"), this);
  CkDontAsk->setObjectName(QStringLiteral("CkDontAsk"));
  grid->addWidget(CkDontAsk, 3, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  auto* fix = new QPushButton(LocaliseText("Fix it"), this);
  fix->setObjectName(QStringLiteral("BtCorrect"));
  fix->setDefault(true);
  auto* abort = new QPushButton(LocaliseText("Abort"), this);
  abort->setObjectName(QStringLiteral("BtCancel"));
  buttons->addStretch();
  buttons->addWidget(fix);
  buttons->addWidget(abort);
  grid->addLayout(buttons, 4, 0, 1, 2);
  connect(fix, &QPushButton::clicked, this, &QDialog::accept);
  connect(abort, &QPushButton::clicked, this, &QDialog::reject);
  setFixedWidth(420);
}

bool TFrmIsoProblem::Execute(const QString& FileName, int Type) {
  if (CkDontAsk->isChecked()) return true;
  // The button is "Fix it": the explanations name it so.
  switch (Type) {
    case 1:
      lbexplain->setText(LocaliseText("Can't be opened. Fix it will generate a 0 filled file of the same size."));
      break;
    case 2:
      lbexplain->setText(
          LocaliseText("file is bigger than expected. Fix it will truncate the file to the appropriate size."));
      break;
    case 3:
      lbexplain->setText(
          LocaliseText("file is smaller than expected. Fix it will fill it with zeros up to the expected size."));
      break;
    default: return false;
  }
  LbFile->setText(FileName);
  PlaceCentred(*this);
  return exec() == QDialog::Accepted;
}
