#pragma once
// The skipped-files list: every entry left out of the project, one line each, with its
// reason, in a read-only memo that is shown open.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

class TFrm_InvalidFiles : public QDialog {
 public:
  explicit TFrm_InvalidFiles(QWidget* parent = nullptr);
  // Fills caption, message and list; false unless closed with Close. Modal unless
  // Show is called instead.
  bool Execute(const QStringList& InvalidFiles, const QString& FCaption, const QString& FMessage);
  void Fill(const QStringList& InvalidFiles, const QString& FCaption, const QString& FMessage);

 private:
  QLabel* Pnl_Message = nullptr;
  QPlainTextEdit* Memo_Files = nullptr;
};
