#pragma once
// Shows named dialogs (QelDialogs.h) in the generic form, sized to their content,
// and keeps the "do not show again" answers under HKEY_CURRENT_USER: the key is
// ApplicationRegistryPath immediately followed by "QelDialogs\", one string value per
// dialog key holding the decimal answer, or "-1" for a dialog that is shown.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <functional>

#include "foundation/controls/QelDialogs.h"

class QWidget;
class TfrmGenericDialog;

// Where the form opens: centred on the main window (the topmost window above the
// parent), on the parent's own window, or on the screen.
enum TPosition { poMainFormCenter, poOwnerFormCenter, poScreenCenter };

class TQelDialogManager : public QObject {
 public:
  explicit TQelDialogManager(QObject* parent = nullptr);

  QString ApplicationRegistryPath;
  QColor ColorInsde = Qt::white;
  QColor ColorOutside;
  QFont Font;
  TQelDialogsBodyCollection& Dialogs() { return FDialogs; }

  // Shows the dialog of the key, or adds one from the arguments when none has it.
  // The button's result; -1 when nothing was shown (no registry path).
  int Display(const QString& iRegKey, const QString& iMsg = {}, const QString& iCaption = {},
              TMsgDlgType iDlgType = mtCustom, TMsgDlgButtons iButtons = 0, TMsgDlgBtn iDefaultButton = mbIgnore);
  // Every dialog with a stored answer is shown again.
  void ResetRegistry();

  // Lays the form out for a dialog: the button size, client width and height.
  void Layout(TfrmGenericDialog& form, const TQelDialogsBody& dialog) const;
  // How a filled form is run; tests press its buttons.
  std::function<int(TfrmGenericDialog&)> OnExecute;
  // The dialogs' parent window.
  QWidget* ParentWidget = nullptr;
  TPosition Position = poMainFormCenter;
  // The form's top-left corner for its size, as Position says.
  QPoint PlaceFor(const QSize& size) const;

 private:
  int Show(TQelDialogsBody& dialog);
  QString KeyPath() const { return ApplicationRegistryPath + QStringLiteral("QelDialogs\\"); }

  TQelDialogsBodyCollection FDialogs;
};
