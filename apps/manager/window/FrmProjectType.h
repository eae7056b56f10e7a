#pragma once
// The project kind chooser: the eight kinds in a list; Cancel ends the application.

#include <QDialog>
#include <cstdint>

class QListWidget;

class TfrmProjectType : public QDialog {
 public:
  explicit TfrmProjectType(QWidget* parent = nullptr);
  // True with the kind chosen; false when cancelled.
  bool Execute(std::uint8_t& kind);

 private:
  QListWidget* LB_ProjectTypes = nullptr;
};
