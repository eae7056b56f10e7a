#include "apps/manager/window/FrmInvalidFiles.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"

TFrm_InvalidFiles::TFrm_InvalidFiles(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Frm_InvalidFiles"));
  auto* layout = new QVBoxLayout(this);
  Pnl_Message = new QLabel(
      LocaliseText("Some files has been skipped because they are not compatible with current project"), this);
  Pnl_Message->setObjectName(QStringLiteral("Pnl_Message"));
  Pnl_Message->setWordWrap(true);
  layout->addWidget(Pnl_Message);
  Memo_Files = new QPlainTextEdit(this);
  Memo_Files->setObjectName(QStringLiteral("Memo_Files"));
  Memo_Files->setReadOnly(true);
  Memo_Files->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(Memo_Files);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(LocaliseText("Close"), QDialogButtonBox::AcceptRole);
  close->setObjectName(QStringLiteral("Bt_Close"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(640, 360);
}

void TFrm_InvalidFiles::Fill(const QStringList& InvalidFiles, const QString& FCaption, const QString& FMessage) {
  setWindowTitle(FCaption);
  Pnl_Message->setText(FMessage);
  Memo_Files->setPlainText(InvalidFiles.join(QLatin1Char('\n')));
}

bool TFrm_InvalidFiles::Execute(const QStringList& InvalidFiles, const QString& FCaption, const QString& FMessage) {
  Fill(InvalidFiles, FCaption, FMessage);
  PlaceCentred(*this);
  return exec() == QDialog::Accepted;
}
