#pragma once
// "Problem during ISO file generation": a source file changed while the image was
// built. The user fixes it (a zero-filled stand-in, or the file cut or padded to the
// size the image expects) or aborts; "Do not ask next time" fixes every later one.

#include <QDialog>

class QCheckBox;
class QLabel;

class TFrmIsoProblem : public QDialog {
 public:
  explicit TFrmIsoProblem(QWidget* parent = nullptr);
  // Type 1 cannot be opened, 2 bigger, 3 smaller than expected; any other is an abort
  // without asking. True: fix the file.
  bool Execute(const QString& FileName, int Type);

  QLabel* LbFile = nullptr;
  QLabel* lbexplain = nullptr;
  QCheckBox* CkDontAsk = nullptr;
};
