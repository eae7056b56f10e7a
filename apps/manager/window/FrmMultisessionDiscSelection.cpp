#include "apps/manager/window/FrmMultisessionDiscSelection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "apps/manager/core/ManagerWriters.h"
#include "foundation/controls/ScreenPlacement.h"
#include "apps/views/WriterComboBox.h"
#include "foundation/locale/LocaliseText.h"

TFrm_MultisessionDiscSelection::TFrm_MultisessionDiscSelection(TManagerWriters& writers, QWidget* parent)
    : QDialog(parent), FWriters(writers) {
  setObjectName(QStringLiteral("Frm_MultisessionDiscSelection"));
  setWindowTitle(LocaliseText("Multisession disc selection"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(LocaliseText("Please select the multisession disc you want to import :"), this));
  auto* row = new QHBoxLayout;
  cb_Writers = new QComboBox(this);
  cb_Writers->setObjectName(QStringLiteral("cb_Writers"));
  cb_Writers->setMinimumWidth(320);
  row->addWidget(cb_Writers, 1);
  auto* refresh = new QToolButton(this);
  refresh->setObjectName(QStringLiteral("Cb_RefreshWriters"));
  refresh->setText(QStringLiteral("\u21BB"));
  refresh->setToolTip(LocaliseText("Refresh writer list"));
  row->addWidget(refresh);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Bt_Ok = new QPushButton(LocaliseText("Ok"), this);
  Bt_Ok->setObjectName(QStringLiteral("Bt_Ok"));
  auto* cancel = new QPushButton(LocaliseText("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Bt_Cancel"));
  buttons->addWidget(Bt_Ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(refresh, &QToolButton::clicked, this, [this] { FWriters.PopulateWriterList(); });
  connect(cb_Writers, &QComboBox::activated, this, [this] { cb_WritersSelect(); });
  connect(Bt_Ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrm_MultisessionDiscSelection::Execute() {
  Bt_Ok->setEnabled(false);
  FWriters.PopulateWriterList();
  PlaceCentred(*this);
  if (exec() != QDialog::Accepted) return false;
  FWriters.SetCurrentIndex(cb_Writers->currentIndex());
  return true;
}

void TFrm_MultisessionDiscSelection::ShowWriterList(const TWriterList& list) {
  ::ShowWriterList(*cb_Writers, list);
  // The main box may be fixed for the kind; here the user picks the disc.
  cb_Writers->setEnabled(!FWriters.Holder().DeviceParsing());
  cb_WritersSelect();
}

void TFrm_MultisessionDiscSelection::cb_WritersSelect() {
  const int index = cb_Writers->currentIndex();
  TMediaInfosHolder& holder = FWriters.Holder();
  const bool usable = !holder.DeviceParsing() && index >= 0 && index < holder.Count() &&
                      holder.GetMediaInfos(index)->MediaInsertedDetails().MultisessionSupported();
  Bt_Ok->setEnabled(usable);
}
