#pragma once
// The duplicate-entry question ("Qel Kestory"): keep both, replace (or merge), or keep
// the entry already in the project; the check box makes the choice the project's rule.

#include <QDialog>

#include "apps/manager/core/DuplicateChoice.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TFenwixProject;
class TManagerBaseEntry;

class TfrmTrigger : public QDialog {
 public:
  explicit TfrmTrigger(TFenwixProject& project, QWidget* parent = nullptr);
  // The policy chosen for aDstEntry; the close button keeps the existing entry.
  TFileDuplicatePolicySet Execute(const TManagerBaseEntry& aDstEntry, const QString& aSuggestedName,
                                  TFileCompareResult aFileDiff);

 private:
  TFenwixProject& FProject;
  TDuplicateChoice FChoice = DC_KeepExisting;
  QLabel* Lb_OperationDescription = nullptr;
  QCheckBox* Ck_DontPromptAgain = nullptr;
  QPushButton *Bt_Choice_KeepBoth = nullptr, *Bt_Choice_ReplaceExisting = nullptr, *Bt_Choice_KeepExisting = nullptr;
};
