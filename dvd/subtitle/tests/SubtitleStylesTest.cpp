// Text style lists: merging, copies and the default style.

#include <gtest/gtest.h>

#include "dvd/subtitle/TypeSettingList.h"

TEST(TypeSettingList, MergeAddsNewNamesAndOverwritesOnlyWhenAsked) {
  TTypeSettingList mine, theirs;
  mine.Add("Default")->SetCodePage(1252);
  theirs.Add("default")->SetCodePage(1251);
  theirs.Add("Sign")->SetRenderResX(640);
  mine.Merge(theirs, false);
  ASSERT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.Items(0)->CodePage(), 1252);
  EXPECT_EQ(mine.Find("SIGN")->RenderResX(), 640);
  mine.Merge(theirs, true);
  EXPECT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.Items(0)->CodePage(), 1251);
  EXPECT_EQ(mine.Items(2), nullptr);
}

TEST(TypeSettingList, DefaultIsTheNamedStyleElseTheFirst) {
  TTypeSettingList list;
  EXPECT_EQ(list.GetDefaultSetting(), nullptr);
  list.Add("Top");
  TTypeSettingEntry* bottom = list.Add("Bottom");
  EXPECT_EQ(list.GetDefaultSetting(), list.Items(0));
  list.Setdefault_style_name("bottom");
  EXPECT_EQ(list.GetDefaultSetting(), bottom);

  TTypeSettingList copy;
  copy.Add("Old");
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetDefaultSetting()->Name(), "Bottom");
  EXPECT_NE(copy.GetDefaultSetting(), bottom);
}
