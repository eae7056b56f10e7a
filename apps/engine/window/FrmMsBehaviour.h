#pragma once
// "Multisession media detected": what to do with a writable disc that holds data:
// eject it, add a session and leave it open, or add one and close it; optionally
// erase it first.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;

class TfrmMsBehaviour : public QDialog {
 public:
  explicit TfrmMsBehaviour(QWidget* parent = nullptr);
  // Action: 1 eject, 2 write and leave open, 3 write and close. The erase box shows
  // only when Erasable comes in true; Erasable goes out as whether it was ticked.
  bool Execute(uint8_t& Action, bool& Erasable);
  void Rg_ActionClick(int index);

  QGroupBox* Rg_Action = nullptr;
  QButtonGroup* Actions = nullptr;
  QCheckBox* CkErase = nullptr;
};
