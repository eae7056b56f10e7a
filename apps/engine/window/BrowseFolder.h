#pragma once
// The folder-selection dialog as a component: a title (the instruction shown in the
// dialog), a caption (the window title), the path preselected and chosen, a status
// text and the events of the selection. Qt's own (non-native) dialog, folders only.

#include <QObject>
#include <QString>
#include <functional>

class QFileDialog;

class TBrowseFolder : public QObject {
 public:
  using TEnableOkEvent = std::function<void(TBrowseFolder* Sender, bool& EnableOk)>;
  using TSelChangeEvent = std::function<void(TBrowseFolder* Sender, QString& StatusText)>;

  explicit TBrowseFolder(QObject* parent = nullptr);

  // Shows the dialog modally over the active window; true with the chosen folder in
  // Path. Path follows the selection while the dialog is open, even when cancelled.
  virtual bool Execute();

  QString Title;
  QString Caption;
  QString Path;
  QString Status;
  TEnableOkEvent OnEnableOk;
  TSelChangeEvent OnSelInit;
  TSelChangeEvent OnSelChange;
  // The dialog while it is open (for tests and the window); null otherwise.
  QFileDialog* Dialog() const { return FDialog; }

 private:
  void SelectionChanged(const QString& path);
  QFileDialog* FDialog = nullptr;
};
