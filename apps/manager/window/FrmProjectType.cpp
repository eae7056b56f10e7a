#include "apps/manager/window/FrmProjectType.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/locale/LocaliseText.h"

namespace {

// In kind order, 0 to 7.
const char* const kKindCaptions[] = {"Data disc",         "Audio CD",         "DVD-Video",
                                     "Blu-ray Video",     "MP3 disc",         "Create an ISO image",
                                     "Burn an ISO image", "Multisession disc"};

}  // namespace

TfrmProjectType::TfrmProjectType(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmProjectType"));
  setWindowTitle(LocaliseText("New project"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(LocaliseText("Choose the kind of project to create:"), this));
  LB_ProjectTypes = new QListWidget(this);
  LB_ProjectTypes->setObjectName(QStringLiteral("LB_ProjectTypes"));
  for (const char* caption : kKindCaptions) LB_ProjectTypes->addItem(LocaliseText(caption));
  LB_ProjectTypes->setCurrentRow(0);
  layout->addWidget(LB_ProjectTypes);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(LB_ProjectTypes, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
}

bool TfrmProjectType::Execute(std::uint8_t& kind) {
  if (exec() != QDialog::Accepted || LB_ProjectTypes->currentRow() < 0) return false;
  kind = static_cast<std::uint8_t>(LB_ProjectTypes->currentRow());
  return true;
}
