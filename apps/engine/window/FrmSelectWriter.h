#pragma once
// "Destination": the writer (or the ISO image file), its speed and the volume name.
// While open it looks at the chosen writer's disc every two seconds and explains it
// in a balloon; it offers a data project the switch to multisession when the disc
// holds an open session; its OK hands the choice to the run, which checks the disc,
// and stays open when the disc is refused.

#include <QDialog>
#include <QTimer>

#include "apps/engine/core/DiscDetails.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TEngineRun;
class TQelDialogManager;

class TFrm_SelectWriter : public QDialog {
 public:
  TFrm_SelectWriter(TEngineRun& run, QWidget* parent = nullptr);
  ~TFrm_SelectWriter() override;

  // True when confirmed with OK (at once for a project that creates an ISO file).
  bool Execute();
  // Rescans the drives and lists the writers (and the ISO file where it may be made).
  void FillWriters();
  // The selection reaction: the OK text, the multisession offer, the speeds.
  void WriterSelected();
  // One look of the poll timer: a changed disc fills the list again.
  void Poll();
  void OkClick();
  // Whether the current entry is the ISO image file.
  bool IsoSelected() const;
  char SelectedLetter() const;

  QComboBox* cb_Writers = nullptr;
  QToolButton* Cb_RefreshWriters = nullptr;
  QComboBox* CB_WriteSpeeds = nullptr;
  QLineEdit* EdVolumeName = nullptr;
  QPushButton* BtOk = nullptr;
  QPushButton* BtCancel = nullptr;
  QLabel* BHint = nullptr;
  QTimer PollTimer;
  TQelDialogManager* QelDialogManager = nullptr;

 public:
  // Cancel, Escape or the close box: logged as the run's cancel.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowHint(const QString& text);
  QString StatusWithRefusal() const;
  void FillSpeeds(const TDiscDetails& disc);
  void UpperCaseVolumeName();

  TEngineRun& FRun;
  TDiscDetails FLastDisc;
  QString FLastHint;
  QString FRefusal;  // the run's reason for refusing the last OK
  QString FShownVolumeName;
  int FPreselectedSpeed = 0;  // the speed box's entry shown first ("Max" is 0)
  bool FSelectAllOnClick = true;
};
