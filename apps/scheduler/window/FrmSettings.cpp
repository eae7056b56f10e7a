/*
 * Offers one stored choice, the date prefix, and a button that starts a separate program. Execute
 * loads the choice into the check box before the dialog runs and stores it only after Ok. The
 * button acts at once, whichever way the dialog is closed later.
 */
#include "apps/scheduler/window/FrmSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/scheduler/core/SchedulerSettings.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/ProgramPaths.h"

TFrmSettings::TFrmSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSettings"));
  setWindowTitle(LocaliseText(QStringLiteral("Settings")));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(LocaliseText(QStringLiteral("Misc. Settings")), this);
  group->setObjectName(QStringLiteral("fxc_frm"));
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(prefix_chk = new QCheckBox(LocaliseText(QStringLiteral("Prefix folder names with date"))));
  prefix_chk->setObjectName(QStringLiteral("prefix_chk"));
  inner->addWidget(fxctuner_btn = new QPushButton(LocaliseText(QStringLiteral("FenwixDVD Settings"))));
  fxctuner_btn->setObjectName(QStringLiteral("fxctuner_btn"));
  layout->addWidget(group);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(LocaliseText(QStringLiteral("Ok")));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The started program runs on its own: this dialog does not wait for it, and closing the
  // Scheduler does not end it.
  connect(fxctuner_btn, &QPushButton::clicked, this, [] { QProcess::startDetached(GetTunerPath(), {}); });
}

bool TFrmSettings::Execute() {
  // Checked once for each Execute: without an executable file at that path the button is greyed
  // out.
  fxctuner_btn->setEnabled(QFileInfo(GetTunerPath()).isExecutable());
  prefix_chk->setChecked(ReadPrefixWithDate());
  // Cancel, Escape and closing the window all leave here, before anything is written.
  if (exec() != QDialog::Accepted) return false;
  WritePrefixWithDate(prefix_chk->isChecked());
  return true;
}
