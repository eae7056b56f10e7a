// Text style lists: names, merging, copies and the default style.

#include <gtest/gtest.h>

#include "dvd/subtitle/TypeSettingList.h"

namespace {

TTypeSettingEntry* AddNamed(TTypeSettingList& list, const QString& name) {
  TTypeSettingEntry* style = list.Add();
  style->SetName(name);
  return style;
}

}  // namespace

TEST(TypeSettingList, NewStylesGetUniqueDefaultNames) {
  TTypeSettingList list;
  EXPECT_EQ(list.Add()->Name(), "qel default");
  // Add first names this one "qel default style #2"; the rename then occupies #3, the number the
  // next Add tries first.
  AddNamed(list, "qel default style #3");
  // The count including the new style is 3, which is taken.
  EXPECT_EQ(list.Add()->Name(), "qel default style #4");
}

TEST(TypeSettingList, GetDefaultSettingOfAnEmptyListAddsOne) {
  TTypeSettingList list;
  TTypeSettingEntry* style = list.GetDefaultSetting();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(style->Name(), "qel default");
}

TEST(TypeSettingList, DefaultIsTheFlaggedStyleElseTheFirst) {
  TTypeSettingList list;
  AddNamed(list, "Top");
  TTypeSettingEntry* bottom = AddNamed(list, "Bottom");
  // Nothing is flagged yet, so the first style stands in while the default name stays empty.
  EXPECT_EQ(list.GetDefaultSetting(), list.Items(0));
  EXPECT_EQ(list.default_style_name(), "");
  list.Setdefault_style_name("Bottom");
  EXPECT_EQ(list.GetDefaultSetting(), bottom);
  // Flagging through the entry must clear the flag on its neighbour, just as flagging by name
  // does.
  list.Items(0)->SetDefault_style(true);
  EXPECT_FALSE(bottom->Default_style());
  EXPECT_EQ(list.default_style_name(), "Top");
  // An unknown name must leave the current default alone.
  list.Setdefault_style_name("nothing");
  EXPECT_EQ(list.default_style_name(), "Top");
}

TEST(TypeSettingList, LaterOfEqualNamesWinsAndCaseCountsByDefault) {
  TTypeSettingList list;
  AddNamed(list, "A");
  AddNamed(list, "A");
  // The search runs from the back, so index 1 is found before index 0.
  EXPECT_EQ(list.FindSettingIndex("A"), 1);
  EXPECT_EQ(list.FindSettingIndex("a"), -1);
  list.Setcasesensitive(false);
  EXPECT_EQ(list.FindSettingIndex("a"), 1);
}

TEST(TypeSettingList, MergeAddsNewNamesAndOverwritesOnlyWhenAsked) {
  TTypeSettingList mine, theirs;
  AddNamed(mine, "Default")->SetCodePage(1252);
  AddNamed(theirs, "Default")->SetCodePage(1251);
  AddNamed(theirs, "Sign")->SetRenderResX(640);
  // "Default" exists and keeps 1252; only "Sign" is added, with its resolution.
  mine.Merge(&theirs, false);
  ASSERT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.Items(0)->CodePage(), 1252);
  EXPECT_EQ(mine.FindByName("Sign")->RenderResX(), 640);
  // Both names now exist, so the count stays 2 and the code page becomes 1251.
  mine.Merge(&theirs, true);
  EXPECT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.Items(0)->CodePage(), 1251);
  // A null source is accepted and changes nothing.
  mine.Merge(nullptr, true);
  EXPECT_EQ(mine.Count(), 2);
}

TEST(TypeSettingList, AssignReplacesTheStylesAndKeepsTheDefault) {
  TTypeSettingList list, copy;
  AddNamed(list, "Top");
  AddNamed(list, "Bottom")->SetDefault_style(true);
  // This style must be gone after Assign, which clears the list before copying.
  AddNamed(copy, "Old");
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.default_style_name(), "Bottom");
  // Equal settings but a separate entry: the copy owns its own styles.
  EXPECT_NE(copy.GetDefaultSetting(), list.Items(1));
  // Each entry points back to its own list, so this clears "Bottom" in the copy only.
  copy.Items(0)->SetDefault_style(true);
  EXPECT_TRUE(list.Items(1)->Default_style());  // the copy's flags are its own
}
