/*
 * Builds the Scheduler's About box: a product name, a version line and an OK button, one below the
 * other. Each widget gets the dialog as its parent, which deletes them with it.
 */
#include "apps/scheduler/window/FrmAbout.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/locale/LocaliseText.h"
#include "foundation/system/VersionInfo.h"

TFrmAbout::TFrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(LocaliseText(QStringLiteral("About")));
  auto* layout = new QVBoxLayout(this);
  auto* product = new QLabel(QStringLiteral("Backup Scheduler"), this);
  // Starts from the label's own font, so the larger bold title follows the user's font settings.
  QFont big = product->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  product->setFont(big);
  layout->addWidget(product);
  lbVersion = new QLabel(this);
  lbVersion->setObjectName(QStringLiteral("lbVersion"));
  // The number is read from the running program's own file.
  lbVersion->setText(LocaliseText(QStringLiteral("Version")) + ' ' +
                     GetDottedFileVersion(QCoreApplication::applicationFilePath(), QString()));
  layout->addWidget(lbVersion);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  layout->addWidget(buttons);
  // OK is the only button, so accepting is the one signal to connect.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}
