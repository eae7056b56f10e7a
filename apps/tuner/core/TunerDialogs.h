#pragma once
// The message boxes Tuner shows, owned by its active window. The window implements
// them; tests answer them.

#include <QString>

enum class TBoxKind { Error, Information, Question };

class ITunerDialogs {
 public:
  virtual ~ITunerDialogs() = default;
  // A modal box; a question offers Yes and No. True when Yes was pressed.
  virtual bool MessageBox(const QString& text, const QString& caption, TBoxKind kind) = 0;
};
