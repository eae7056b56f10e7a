#pragma once
// The three offers of the loading step (DVD-Video, Blu-ray, audio CD found in the
// folder): two lines of text and three buttons, "Burn as ...", "Burn as Data" and
// "Cancel".

#include <QDialog>

#include "apps/engine/core/EngineWindow.h"

class QPushButton;

class TContentChoiceDialog : public QDialog {
 public:
  // q is one of VideoDvd, BluRay and AudioCd.
  TContentChoiceDialog(TQuestion q, QWidget* parent = nullptr);
  TAnswer Execute();

  QPushButton* BtYes = nullptr;
  QPushButton* BtNo = nullptr;
  QPushButton* BtCancel = nullptr;

 private:
  TAnswer FAnswer = TAnswer::Cancel;
};
