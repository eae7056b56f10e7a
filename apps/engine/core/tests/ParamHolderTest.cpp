#include "apps/engine/core/ParamHolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "platform/registry/Registry.h"

namespace {

using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::HKEY_LOCAL_MACHINE;
using fenwix::platform::Registry;

TEST(TParamHolderKeys, BaseKeyMayNameItsRoot) {
  const struct {
    const char* baseKey;
    TRootKey root;
    const char* full;
  } cases[] = {{"HKEY_LOCAL_MACHINE\\Software\\X", RK_LOCAL_MACHINE, "Software\\X"},
               {"\\HKEY_CURRENT_USER\\Software\\Y", RK_CURRENT_USER, "Software\\Y"},
               {"\\Software\\X", RK_CURRENT_USER, "Software\\X"},
               {"\\\\Software\\Qel\\FenwixDVD", RK_CURRENT_USER, "Software\\Qel\\FenwixDVD"}};
  for (const auto& c : cases) {
    TParamHolder ph;
    ph.SetBaseKey(c.baseKey);
    EXPECT_EQ(ph.RegRoot(), c.root) << c.baseKey;
    EXPECT_EQ(ph.GetFullKeyName(), c.full) << c.baseKey;
  }
  TParamHolder ph;
  ph.SetBaseKey("Software\\Z\\");
  ph.SetSubKey("\\Sub\\");
  EXPECT_EQ(ph.GetFullKeyName(), "Software\\Z\\Sub");
}

TEST(TParamHolderValues, TypesDefaultsAndActivation) {
  TParamHolder ph;
  ph.SetBaseKey("Software\\Qel\\HolderTest");
  EXPECT_TRUE(ph.SetInteger("AttemptCount", 9));  // inactive: nothing written, success
  ph.SetActive(true);
  ASSERT_TRUE(ph.Active());
  EXPECT_TRUE(ph.Created());
  EXPECT_EQ(ph.GetInteger("AttemptCount", 0), 0);
  EXPECT_TRUE(ph.SetInteger("AttemptCount", 3));
  EXPECT_TRUE(ph.SetString("Name", "abc"));
  EXPECT_TRUE(ph.SetBoolean("Web_media_stats", true));
  EXPECT_TRUE(ph.SetString("Empty", ""));
  EXPECT_EQ(ph.GetInteger("AttemptCount", 0), 3);
  EXPECT_EQ(ph.GetInteger("Name", -5), -5);  // a string is not an integer
  EXPECT_EQ(ph.GetString("AttemptCount", "d"), "d");
  EXPECT_EQ(ph.GetString("Name", "d"), "abc");  // the last character is kept
  EXPECT_EQ(ph.GetString("Empty", "d"), "");
  EXPECT_TRUE(ph.GetBoolean("Web_media_stats", false));
  const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 30));
  EXPECT_TRUE(ph.SetDateTime("When", when));
  EXPECT_EQ(ph.GetDateTime("When", {}), when);
  EXPECT_EQ(ph.GetData("When").size(), 8);

  Registry reg(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Qel\\HolderTest"));
  EXPECT_EQ(reg.ReadInteger("AttemptCount"), 3);

  TParamHolder again;
  again.SetBaseKey("Software\\Qel\\HolderTest");
  again.SetActive(true);
  EXPECT_FALSE(again.Created());
  QStringList names;
  again.GetValuesList(names);
  EXPECT_TRUE(names.contains("AttemptCount"));
  EXPECT_TRUE(again.EraseValue("Name"));
  EXPECT_FALSE(again.ValueExists("Name"));
  EXPECT_TRUE(again.EraseKey());
  EXPECT_FALSE(again.Active());
  EXPECT_FALSE(again.Exists());
}

TEST(TParamHolderValues, ReadOnlyRefusesWrites) {
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("\\Software\\RO", true));
  reg.WriteInteger("v", 4);
  TParamHolder ph;
  ph.SetAccess(OM_READONLY);
  ph.SetBaseKey("HKEY_LOCAL_MACHINE\\Software\\RO");
  ph.SetActive(true);
  ASSERT_TRUE(ph.Active());
  EXPECT_EQ(ph.GetInteger("v", 0), 4);
  EXPECT_FALSE(ph.SetInteger("v", 5));
  ph.SetActive(false);
  EXPECT_FALSE(ph.SetInteger("v", 5));
  EXPECT_EQ(ph.GetInteger("v", 1), 1);  // inactive: the default
}

TEST(TParamHolderControls, StateByObjectName) {
  TParamHolder ph;
  ph.SetBaseKey("Software\\Controls");
  ph.SetActive(true);
  QLineEdit edit;
  edit.setObjectName("EdLabel");
  edit.setText("DISC 1");
  QCheckBox check;
  check.setObjectName("CkEject");
  check.setChecked(true);
  EXPECT_TRUE(ph.SaveText(edit));
  EXPECT_TRUE(ph.SaveChecked(check));
  edit.setText("");
  check.setChecked(false);
  int changes = 0;
  QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++changes; });
  EXPECT_TRUE(ph.LoadText(edit, "none"));
  EXPECT_TRUE(ph.LoadChecked(check, false));
  EXPECT_EQ(edit.text(), "DISC 1");
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(check.isChecked());
  EXPECT_FALSE(ph.LoadItemIndex(edit, 0));  // an edit has no item index
  edit.setGeometry(10, 20, 300, 40);
  EXPECT_TRUE(ph.SaveFormPlacement(edit));
  edit.setGeometry(0, 0, 5, 5);
  EXPECT_TRUE(ph.LoadFormPlacement(edit));
  EXPECT_EQ(edit.geometry(), QRect(10, 20, 300, 40));
}

}  // namespace
