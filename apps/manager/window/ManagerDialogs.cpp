/*
 * Registers the Manager's four named question dialogs with the dialog manager it is given. One
 * helper creates each dialog and sets its key, type, buttons and close button; the caller then
 * fills in the text through the returned reference, in the same statement. The texts are localised
 * first and wrapped in HTML afterwards, so the tags stay out of the translation keys.
 */
#include "apps/manager/window/ManagerDialogs.h"

#include "foundation/controls/QelDialogManager.h"
#include "foundation/locale/LocaliseText.h"

namespace {

TQelDialogsBody& Add(TQelDialogManager& manager, const char* key, TMsgDlgType type, TMsgDlgButtons buttons,
                     TMsgDlgBtn defaultButton, bool closeButton) {
  TQelDialogsBody& dialog = manager.Dialogs().Add();
  dialog.RegKey = QString::fromLatin1(key);
  dialog.SetDialogType(type);
  dialog.ButtonSet = buttons;
  dialog.DefaultButton = defaultButton;
  // None of these dialogs shows the check box.
  dialog.DlgCheckBox.Visible = false;
  dialog.DisplaySystemCloseButton = closeButton;
  return dialog;
}

// The argument goes in unescaped, so the helpers can be nested: Centred(Bold(x)) gives a centred
// paragraph holding <b>x</b>.
QString Centred(const QString& html) { return QStringLiteral("<p align=\"center\">") + html + QStringLiteral("</p>"); }
QString Bold(const QString& text) { return QStringLiteral("<b>") + text + QStringLiteral("</b>"); }

}  // namespace

void AddManagerDialogs(TQelDialogManager& manager) {
  Add(manager, "Dlg_PatchISO", mtConfirmation, Buttons({mbYes, mbNo}), mbCancel, true).HTMLText = {
      LocaliseText("Original ISO structure has been modified....") + QStringLiteral("<br>"),
      Centred(Bold(LocaliseText("Do you want to backup this new ISO image on hard drive?")))};
  Add(manager, "Dlg_CloseMultisession", mtInformation, Buttons({mbYes, mbNo, mbCancel}), mbYes, true).HTMLText = {
      LocaliseText("You are starting to add a new session on a multisession disc.") + QStringLiteral("<br><br>"),
      LocaliseText("Do you want to close this disc after write?")};
  Add(manager, "Dlg_SwitchToMultisession", mtConfirmation, Buttons({mbYes, mbNo}), mbYes, false).HTMLText = {
      LocaliseText("Selected writer contain an opened multisession disc.") + QStringLiteral("<br>"),
      LocaliseText("If you want to keep already burnt data and add another sessions, you must switch to "
                   "multisession project mode.") +
          QStringLiteral("<br>"),
      Bold(LocaliseText("Do you want to switch to multisession mode now?"))};
  // No system close button is requested here, so the offered answers are Yes and Cancel.
  Add(manager, "Dlg_RemoveEntry", mtInformation, Buttons({mbYes, mbCancel}), mbYes, false).HTMLText = {
      Centred(Bold(LocaliseText("Are you sure you want to remove this entry?")))};
}
