// Named dialogs: the answers kept in the registry, the tip after a first tick, the
// dialogs added from a call, and the form's size rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>

#include "foundation/controls/FrmGenericDialog.h"
#include "foundation/controls/QelDialogManager.h"
#include "platform/registry/Registry.h"

namespace {

const QString kPath = QStringLiteral("Software\\Qel\\FenwixDVD 5");

struct Manager {
  TQelDialogManager m;
  std::vector<QString> shown;  // the keys shown, by their title
  int press = 6;               // the result the user gives
  bool tick = false;
  Manager() {
    m.ApplicationRegistryPath = kPath;
    TQelDialogsBody& d = m.Dialogs().Add();
    d.RegKey = "Dlg_SwitchToMultisession";
    d.SetDialogType(mtConfirmation);
    d.ButtonSet = Buttons({mbYes, mbNo});
    d.DefaultButton = mbYes;
    d.HTMLText = {"Selected writer contain an opened multisession disc."};
    m.OnExecute = [this](TfrmGenericDialog& f) {
      shown.push_back(f.windowTitle());
      f.cbGenericDialog->setChecked(tick);
      return press;
    };
  }
  std::optional<QString> Stored(const QString& key) const {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(kPath + "QelDialogs\\") || !reg.ValueExists(key)) return std::nullopt;
    return reg.ReadString(key);
  }
};

TEST(TQelDialogManager, TickedAnswerIsKeptUntilReset) {
  Manager t;
  t.tick = true;
  EXPECT_EQ(t.m.Display("Dlg_SwitchToMultisession"), 6);
  EXPECT_EQ(t.shown, (std::vector<QString>{"Confirmation", "Tip"}));  // the tip follows a first tick
  EXPECT_EQ(t.Stored("Dlg_SwitchToMultisession"), "6");
  EXPECT_TRUE(t.Stored("regKeyTip").has_value());  // its box was ticked too
  t.shown.clear();
  EXPECT_EQ(t.m.Display("Dlg_SwitchToMultisession"), 6);
  EXPECT_TRUE(t.shown.empty());
  t.m.ResetRegistry();
  EXPECT_EQ(t.Stored("Dlg_SwitchToMultisession"), "-1");
  t.press = 7;
  t.tick = false;
  EXPECT_EQ(t.m.Display("Dlg_SwitchToMultisession"), 7);
  EXPECT_EQ(t.shown.size(), 1u);
  t.m.ResetRegistry();
}

TEST(TQelDialogManager, CancelHelpAndCloseBoxStoreNothing) {
  for (int result : {2, 0}) {
    Manager t;
    t.tick = true;
    t.press = result;
    EXPECT_EQ(t.m.Display("Dlg_SwitchToMultisession"), result);
    EXPECT_FALSE(t.Stored("Dlg_SwitchToMultisession").has_value() && t.Stored("Dlg_SwitchToMultisession") != "-1");
  }
}

TEST(TQelDialogManager, RadioDialogsRememberTheirChoiceAsOk) {
  Manager t;
  TQelDialogsBody& d = t.m.Dialogs().Add();
  d.RegKey = "Dlg_Radio";
  d.ButtonSet = Buttons({mbOK, mbNo});
  d.DlgRadioGroup.Visible = true;
  d.DlgRadioGroup.Lines = {"first", "second", "third"};
  d.DlgEdit.Visible = true;
  d.DlgEdit.Text = "kept";
  t.tick = true;
  // A ticked "No" is not remembered: it would come back as OK.
  t.press = 7;
  EXPECT_EQ(t.m.Display("Dlg_Radio"), 7);
  EXPECT_FALSE(t.Stored("Dlg_Radio").has_value());
  EXPECT_EQ(d.DlgEdit.Text, "kept");
  t.press = 1;
  t.m.OnExecute = [&t](TfrmGenericDialog& f) {
    f.cbGenericDialog->setChecked(true);
    f.SetRadioLines({"first", "second", "third"}, 2);
    f.Edit->setText("typed");
    t.shown.push_back(f.windowTitle());
    return 1;
  };
  EXPECT_EQ(t.m.Display("Dlg_Radio"), 1);
  EXPECT_EQ(t.Stored("Dlg_Radio"), "2");
  EXPECT_EQ(d.DlgEdit.Text, "typed");
  d.DlgRadioGroup.ChoiceIndex = 0;
  t.shown.clear();
  EXPECT_EQ(t.m.Display("Dlg_Radio"), 1);
  EXPECT_TRUE(t.shown.empty());
  EXPECT_EQ(d.DlgRadioGroup.ChoiceIndex, 2);
  t.m.ResetRegistry();
}

TEST(TQelDialogManager, UnknownKeysBadValuesAndNoPath) {
  Manager t;
  t.press = 1;
  EXPECT_EQ(t.m.Display("Dlg_New", "Line one\r\n\r\nLine two", "Hello", mtWarning, Buttons({mbOK}), mbOK), 1);
  TQelDialogsBody* added = t.m.Dialogs().Find("Dlg_New");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->HTMLText, (QStringList{"Line one", "Line two"}));
  EXPECT_EQ(added->Caption, "Hello");

  // A stored value that is no number shows the dialog again.
  {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(kPath + "QelDialogs\\", true));
    reg.WriteString("Dlg_SwitchToMultisession", "yes");
  }
  t.shown.clear();
  t.press = 6;
  EXPECT_EQ(t.m.Display("Dlg_SwitchToMultisession"), 6);
  EXPECT_EQ(t.shown.size(), 1u);

  TQelDialogManager none;
  EXPECT_EQ(none.Display("Dlg_New", "x", "y", mtInformation, Buttons({mbOK}), mbOK), -1);

  // New keys are the first free number from the count.
  TQelDialogsBodyCollection list;
  list.Add().RegKey = "regKey1";
  EXPECT_EQ(list.Add().RegKey, "regKey2");
  EXPECT_EQ(list.Add().RegKey, "regKey3");
}

TEST(TQelDialogManager, FormSizes) {
  TQelDialogManager m;
  m.ApplicationRegistryPath = kPath;
  TQelDialogsBody d;
  m.Font.setPixelSize(9);
  d.ButtonSet = Buttons({mbYes, mbNo, mbOK});
  d.DlgCheckBox.Text.clear();
  TfrmGenericDialog form;
  m.Layout(form, d);
  EXPECT_EQ(form.ButtonOf[mbYes]->size(), QSize(55, 25));
  EXPECT_EQ(form.width(), 400);
  d.Caption = QString(200, u'W');
  m.Layout(form, d);
  EXPECT_EQ(form.width(), QFontMetrics(m.Font).horizontalAdvance(d.Caption));
}

}  // namespace
