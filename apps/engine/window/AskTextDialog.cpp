#include "apps/engine/window/AskTextDialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/controls/ScreenPlacement.h"
#include "foundation/locale/LocaliseText.h"

namespace {

// The average width of A-Z and a-z, as dialog units count it.
int AverageCharWidth(const QFont& font) {
  static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return QFontMetrics(font).horizontalAdvance(kLetters) / 52;
}

}  // namespace

TAskTextDialog::TAskTextDialog(const QString& caption, const QString& prompt, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AskTextDialog"));
  setWindowTitle(caption);
  const int ux = std::max(1, AverageCharWidth(font()));
  const int uy = QFontMetrics(font()).height();
  auto x = [ux](int du) { return du * ux / 4; };
  auto y = [uy](int du) { return du * uy / 8; };
  Prompt = new QLabel(prompt, this);
  Prompt->setWordWrap(true);
  Prompt->setGeometry(x(8), y(8), x(164), Prompt->heightForWidth(x(164)));
  const int editTop = Prompt->geometry().bottom() + y(4);
  Edit = new QLineEdit(text, this);
  Edit->setMaxLength(255);
  Edit->setGeometry(x(8), editTop, x(164), Edit->sizeHint().height());
  Edit->selectAll();
  const int buttonTop = Edit->geometry().bottom() + y(8);
  auto* ok = new QPushButton(LocaliseText(QStringLiteral("OK")), this);
  ok->setDefault(true);
  ok->setGeometry(x(38), buttonTop, x(50), std::max(y(14), ok->sizeHint().height()));
  auto* cancel = new QPushButton(LocaliseText(QStringLiteral("Cancel")), this);
  cancel->setGeometry(x(92), buttonTop, x(50), ok->height());
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(x(180), ok->geometry().bottom() + y(8));
}

QString TAskTextDialog::Text() const { return Edit->text(); }

bool AskText(QWidget* parent, const QString& caption, const QString& prompt, QString& text) {
  TAskTextDialog dialog(caption, prompt, text, parent);
  PlaceCentred(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.Text();
  return true;
}
