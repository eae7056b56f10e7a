#pragma once
// The settings window: the date prefix of backed-up folders, and the suite's settings
// program.

#include <QDialog>

class QCheckBox;
class QPushButton;

class TFrmSettings : public QDialog {
 public:
  explicit TFrmSettings(QWidget* parent = nullptr);
  // Shows the stored choice; on Ok writes it. True on Ok.
  bool Execute();
  QCheckBox* prefix_chk = nullptr;
  QPushButton* fxctuner_btn = nullptr;
};
