#pragma once
// One line of text with a word-wrapped prompt, OK (default) and Cancel, sized in
// dialog units of its font (the average width of the 52 letters, a quarter each).

#include <QDialog>

class QLabel;
class QLineEdit;

class TAskTextDialog : public QDialog {
 public:
  TAskTextDialog(const QString& caption, const QString& prompt, const QString& text, QWidget* parent = nullptr);
  QString Text() const;
  QLineEdit* Edit = nullptr;
  QLabel* Prompt = nullptr;
};

// True with OK; the edited text back in text.
bool AskText(QWidget* parent, const QString& caption, const QString& prompt, QString& text);
