#pragma once
// The about window: the product, the Scheduler's file version.

#include <QDialog>

class QLabel;

class TFrmAbout : public QDialog {
 public:
  explicit TFrmAbout(QWidget* parent = nullptr);
  bool Execute() { return exec() == QDialog::Accepted; }
  QLabel* lbVersion = nullptr;
};
