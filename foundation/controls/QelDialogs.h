#pragma once
// Named message dialogs: each is defined once under a key with its caption, HTML
// text, icon, buttons and optional check box, edit line and radio group, and shown by
// its key through TQelDialogManager. A ticked "do not show again" box stores the
// answer under the manager's registry key, and later calls return it unshown.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
// Bit n for button n.
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons Buttons(std::initializer_list<TMsgDlgBtn> list) {
  TMsgDlgButtons set = 0;
  for (TMsgDlgBtn b : list) set |= TMsgDlgButtons(1u << b);
  return set;
}
constexpr bool Has(TMsgDlgButtons set, TMsgDlgBtn b) { return (set >> b) & 1u; }

// What a button answers (mbHelp 0 like the close box; -1 when nothing was shown).
int ModalResultOf(TMsgDlgBtn b);
QString ButtonCaption(TMsgDlgBtn b);

struct TDisplayDlgCheckBox {
  QString Text;
  bool Checked = false;
  bool Visible = true;
};
struct TDlgEdit {
  QString Text;
  bool Visible = false;
};
struct TDlgRadioGroup {
  QStringList Lines;
  int ChoiceIndex = 0;
  bool Visible = false;
};

// One dialog.
class TQelDialogsBody {
 public:
  QString Caption = QStringLiteral("Information");
  TMsgDlgButtons ButtonSet = Buttons({mbOK});
  TMsgDlgBtn DefaultButton = mbOK;
  TDisplayDlgCheckBox DlgCheckBox{QStringLiteral("Do not show this dialog again."), false, true};
  bool DisplaySystemCloseButton = true;
  TDlgEdit DlgEdit;
  QString RegKey;
  QStringList HTMLText;
  TDlgRadioGroup DlgRadioGroup;

  TMsgDlgType DialogType() const { return FDialogType; }
  // Another type also renames a caption that is empty or one of the type names.
  void SetDialogType(TMsgDlgType t);
  // The type without the caption rule.
  void SetDialogTypeOnly(TMsgDlgType t) { FDialogType = t; }

 private:
  TMsgDlgType FDialogType = mtInformation;
};

class TQelDialogsBodyCollection {
 public:
  // A new dialog: key "regKey" + the first free number from the count.
  TQelDialogsBody& Add();
  TQelDialogsBody& Last() { return *FItems.back(); }
  int Count() const { return int(FItems.size()); }
  TQelDialogsBody& Items(int i) const { return *FItems.at(size_t(i)); }
  // The first dialog of the key (case-sensitive); null when none.
  TQelDialogsBody* Find(const QString& key) const;
  void Assign(const TQelDialogsBodyCollection& other);

 private:
  std::vector<std::unique_ptr<TQelDialogsBody>> FItems;
};

// Splits a message into the dialog's lines: at line breaks, empty lines dropped.
QStringList SplitDialogText(const QString& text);
