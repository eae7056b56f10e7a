#pragma once
// The progress form of long project work: a message, a bar from 0 to 1 (or an
// hour-glass when the length is unknown) and a Cancel button that only raises a flag
// the work polls. The form it covers is disabled meanwhile; the user cannot close it.

#include <QDialog>
#include <QPointer>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

class Tfrm_Progress : public QDialog {
 public:
  explicit Tfrm_Progress(QWidget* parent = nullptr);

  // Shows the form without modality over form, which is disabled until EndProgress.
  void StartProgress(QWidget* form, bool showPercent);
  // As StartProgress, with the hour-glass instead of the bar.
  void StartInfiniteProgress(QWidget* form);
  // progress from 0 to 1; pending events are processed.
  void SetProgress(double progress);
  void EndProgress();
  void SetProgressMessage(const QString& text);
  bool Cancelled() const { return FCancelled; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape does not close it either.
  void reject() override {}

 private:
  void Start(QWidget* form);
  // What Start disabled, enabled again.
  void EnableForm();

  QWidget* FForm = nullptr;
  std::vector<QPointer<QWidget>> FDisabled;
  bool FCancelled = false;
  QLabel* Lb_Message = nullptr;
  QLabel* Img_HourGlass = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* Bt_Cancel = nullptr;
};
