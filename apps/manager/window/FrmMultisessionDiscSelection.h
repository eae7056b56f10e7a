#pragma once
// The multisession disc chooser: the writer whose disc's sessions a multisession
// project continues. Its writer box shows the main window's writer list.

#include <QDialog>

class QComboBox;
class QPushButton;
class TManagerWriters;
struct TWriterList;

class TFrm_MultisessionDiscSelection : public QDialog {
 public:
  TFrm_MultisessionDiscSelection(TManagerWriters& writers, QWidget* parent = nullptr);
  // Rescans the writers and asks; on OK the chosen writer becomes the current one.
  bool Execute();
  // The main window's writer list changed.
  void ShowWriterList(const TWriterList& list);

 private:
  void cb_WritersSelect();

  TManagerWriters& FWriters;
  QComboBox* cb_Writers = nullptr;
  QPushButton* Bt_Ok = nullptr;
};
