#include "apps/engine/window/BrowseFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

TBrowseFolder::TBrowseFolder(QObject* parent) : QObject(parent) {}

bool TBrowseFolder::Execute() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setWindowTitle(Caption.isEmpty() ? Title : Caption);
  if (!Title.isEmpty()) dialog.setLabelText(QFileDialog::LookIn, Title);
  QString status = Status;
  if (OnSelInit) OnSelInit(this, status);
  Status = status;
  if (!Status.isEmpty()) dialog.setLabelText(QFileDialog::FileName, Status);
  if (!Path.isEmpty()) {
    const QFileInfo start(Path);
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
  }
  FDialog = &dialog;
  connect(&dialog, &QFileDialog::currentChanged, this, &TBrowseFolder::SelectionChanged);
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  FDialog = nullptr;
  if (chosen) Path = dialog.selectedFiles().constFirst();
  return chosen;
}

void TBrowseFolder::SelectionChanged(const QString& path) {
  if (!QFileInfo(path).isDir()) return;
  Path = path;
  if (OnEnableOk) {
    bool enable = true;
    OnEnableOk(this, enable);
    if (auto* box = FDialog->findChild<QDialogButtonBox*>())
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setEnabled(enable);
  }
  if (OnSelChange) {
    QString status = Status;
    OnSelChange(this, status);
    Status = status;
    FDialog->setLabelText(QFileDialog::FileName, Status);
  }
}
