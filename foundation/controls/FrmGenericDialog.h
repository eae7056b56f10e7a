#pragma once
// The one modal form every named dialog is shown in: an icon and the HTML text on a
// plain panel, an optional edit line and radio group, and a strip of the twelve
// buttons (the hidden ones drop out) with the "do not show again" box at its left.

#include <QDialog>
#include <array>

#include "foundation/controls/QelDialogs.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TQelPanel;

class TfrmGenericDialog : public QDialog {
 public:
  explicit TfrmGenericDialog(QWidget* parent = nullptr);

  TMsgDlgBtn DefaultButton = mbOK;
  QString EditResult;
  int RadioResult = 0;

  // Shows the form modally; the result of the button pressed (0 for the close box).
  int Execute();
  // What Execute keeps of the form after a button: the edit text and radio choice.
  void TakeResults(int result);
  // Ends the form as that button does (for tests and keyboard handling alike).
  void Press(TMsgDlgBtn b);
  int ReturnValue() const { return fReturnValue; }

  void SetRadioLines(const QStringList& lines, int choice);
  int RadioChoice() const;

  TQelPanel* panelMain = nullptr;
  QWidget* panelButtons = nullptr;
  QLabel* HTMLabel1 = nullptr;
  QLabel* imgIcon = nullptr;
  QLineEdit* Edit = nullptr;
  QGroupBox* RadioGroup = nullptr;
  QCheckBox* cbGenericDialog = nullptr;
  std::array<QPushButton*, 12> ButtonOf{};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QButtonGroup* FRadios = nullptr;
  QVBoxLayout* FRadioLayout = nullptr;
  int fReturnValue = 0;
};
