#include "apps/manager/window/FrmProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"

namespace {

constexpr int kBarSteps = 1000;

}  // namespace

Tfrm_Progress::Tfrm_Progress(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frm_Progress"));
  setWindowTitle(LocaliseText("Progress"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  Lb_Message = new QLabel(this);
  Lb_Message->setObjectName(QStringLiteral("Lb_Message"));
  Lb_Message->setWordWrap(true);
  layout->addWidget(Lb_Message);
  auto* row = new QHBoxLayout;
  Img_HourGlass = new QLabel(QStringLiteral("\u231B"), this);
  Img_HourGlass->setObjectName(QStringLiteral("Img_HourGlass"));
  QFont big = Img_HourGlass->font();
  big.setPointSize(big.pointSize() * 2);
  Img_HourGlass->setFont(big);
  row->addWidget(Img_HourGlass);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, kBarSteps);
  row->addWidget(ProgressBar, 1);
  layout->addLayout(row);
  Bt_Cancel = new QPushButton(LocaliseText("Cancel"), this);
  Bt_Cancel->setObjectName(QStringLiteral("Bt_Cancel"));
  Bt_Cancel->setAutoDefault(false);
  connect(Bt_Cancel, &QPushButton::clicked, this, [this] { FCancelled = true; });
  layout->addWidget(Bt_Cancel, 0, Qt::AlignRight);
  setMinimumWidth(380);
}

void Tfrm_Progress::Start(QWidget* form) {
  if (FForm != form) EnableForm();
  FForm = form;
  FCancelled = false;
  ProgressBar->setValue(0);
  Bt_Cancel->show();
  // Disabling the form would disable this window too, which it owns: its content is
  // disabled instead.
  if (FForm)
    for (QWidget* child : FForm->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!child->isWindow() && child->isEnabled()) {
        child->setEnabled(false);
        FDisabled.emplace_back(child);
      }
  if (!isVisible()) PlaceCentred(*this);
  show();
  raise();
}

void Tfrm_Progress::StartProgress(QWidget* form, bool showPercent) {
  ProgressBar->setTextVisible(showPercent);
  ProgressBar->show();
  Img_HourGlass->hide();
  Start(form);
}

void Tfrm_Progress::StartInfiniteProgress(QWidget* form) {
  ProgressBar->hide();
  Img_HourGlass->show();
  Start(form);
  QApplication::processEvents();
}

void Tfrm_Progress::SetProgress(double progress) {
  if (!std::isfinite(progress)) progress = 0;
  ProgressBar->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * kBarSteps)));
  QApplication::processEvents();
}

void Tfrm_Progress::EndProgress() {
  hide();
  EnableForm();
  FForm = nullptr;
}

void Tfrm_Progress::EnableForm() {
  for (const QPointer<QWidget>& child : FDisabled)
    if (child) child->setEnabled(true);
  FDisabled.clear();
}

void Tfrm_Progress::SetProgressMessage(const QString& text) {
  Lb_Message->setText(text);
  repaint();
}

void Tfrm_Progress::closeEvent(QCloseEvent* event) { event->ignore(); }
