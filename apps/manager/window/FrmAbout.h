#pragma once
// The About box: the program's version and the versions of the FFmpeg libraries it
// loads, and the notices of the libraries used.

#include <QDialog>

class QTreeWidget;

class TFrm_About : public QDialog {
 public:
  explicit TFrm_About(QWidget* parent = nullptr);
  // Shows the box modally, centred over its parent.
  void Execute();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Addfiletolist(const QString& name, const QString& version);

  QTreeWidget* Lv_Versions = nullptr;
};
