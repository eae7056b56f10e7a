// Text style lists: names, merging, copies and the default style.

#include <gtest/gtest.h>

#include <QMetaProperty>

#include "dvd/subtitlestyle/TypeSettingList.h"

namespace {

// Add has already given the style a generated name, which SetName replaces. The list keeps the
// style; callers only borrow the pointer.
TTypeSettingEntry* AddNamed(TTypeSettingList& list, const QString& name) {
  TTypeSettingEntry* style = list.Add();
  style->SetName(name);
  return style;
}

}  // namespace

TEST(TypeSettingList, NewStylesGetUniqueDefaultNames) {
  TTypeSettingList list;
  EXPECT_EQ(list.Add()->Name(), "qel default");
  // Takes the name the next Add would try first, so that Add has to count on to a free number.
  AddNamed(list, "qel default style #3");
  // The count including the new style is 3, which is taken.
  EXPECT_EQ(list.Add()->Name(), "qel default style #4");
}

TEST(TypeSettingList, GetDefaultSettingOfAnEmptyListAddsOne) {
  TTypeSettingList list;
  // This lookup can change the list: with nothing to return it adds a style, so the result is not
  // null even here.
  TTypeSettingEntry* style = list.GetDefaultSetting();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(style->Name(), "qel default");
}

TEST(TypeSettingList, DefaultIsTheFlaggedStyleElseTheFirst) {
  TTypeSettingList list;
  AddNamed(list, "Top");
  TTypeSettingEntry* bottom = AddNamed(list, "Bottom");
  EXPECT_EQ(list.GetDefaultSetting(), list.Items(0));
  // Falling back to the first style does not flag it, so there is still no default name.
  EXPECT_EQ(list.default_style_name(), "");
  list.Setdefault_style_name("Bottom");
  EXPECT_EQ(list.GetDefaultSetting(), bottom);
  // At most one style carries the flag; setting it here takes it from Bottom.
  list.Items(0)->SetDefault_style(true);
  EXPECT_FALSE(bottom->Default_style());
  EXPECT_EQ(list.default_style_name(), "Top");
  // An unknown name leaves the current default in place rather than clearing it.
  list.Setdefault_style_name("nothing");
  EXPECT_EQ(list.default_style_name(), "Top");
}

TEST(TypeSettingList, LaterOfEqualNamesWinsAndCaseCountsByDefault) {
  TTypeSettingList list;
  AddNamed(list, "A");
  AddNamed(list, "A");
  // Duplicate names are allowed in the list, and the lookup returns the highest matching index.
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
  // Styles are matched by name. Without overwriting, Default keeps its 1252 and only Sign is
  // added; the second merge replaces the values in place, so the count stays 2.
  mine.Merge(&theirs, false);
  ASSERT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.Items(0)->CodePage(), 1252);
  EXPECT_EQ(mine.FindByName("Sign")->RenderResX(), 640);
  mine.Merge(&theirs, true);
  EXPECT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.Items(0)->CodePage(), 1251);
  mine.Merge(nullptr, true);
  EXPECT_EQ(mine.Count(), 2);
}

TEST(TypeSettingList, AssignReplacesTheStylesAndKeepsTheDefault) {
  TTypeSettingList list, copy;
  AddNamed(list, "Top");
  AddNamed(list, "Bottom")->SetDefault_style(true);
  AddNamed(copy, "Old");
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.default_style_name(), "Bottom");
  // The default flag is copied, but it sits on a separate style object, not on the one in the
  // source list.
  EXPECT_NE(copy.GetDefaultSetting(), list.Items(1));
  copy.Items(0)->SetDefault_style(true);
  EXPECT_TRUE(list.Items(1)->Default_style());  // the copy's flags are its own
}

TEST(TypeSettingEntry, PersistedPropertiesInTheirOrder) {
  const QMetaObject& meta = TTypeSettingEntry::staticMetaObject;
  // Both the count and the positions are pinned, so inserting, removing or moving a property shows
  // up here.
  ASSERT_EQ(meta.propertyCount(), 32);
  EXPECT_STREQ(meta.property(0).name(), "Name");
  EXPECT_STREQ(meta.property(5).name(), "Font");
  EXPECT_STREQ(meta.property(16).name(), "Align");
  EXPECT_STREQ(meta.property(31).name(), "ShadowSharpness");
  TTypeSettingList list;
  TTypeSettingEntry* style = list.Add();
  // An enum property reads as its key name, so renaming an enumerator changes the text form of the
  // value.
  EXPECT_STREQ(meta.property(16).readOnGadget(style).toString().toLatin1(), "STTA_BOTTOM_CENTER");
  EXPECT_TRUE(style->Bitmap32Renderer());
  EXPECT_EQ(style->Font().Size(), 20);
  // A negative height is in pixels: 20 points at 96 dpi are 26.67, rounded to 27.
  EXPECT_EQ(style->Font().Height, -27);
  // The usage given to the list decides the renderer default of the styles it adds.
  EXPECT_FALSE(TTypeSettingList(TSU_VIDEO).Add()->Bitmap32Renderer());
}

TEST(TypeSettingEntry, ScaleRenderResolutionRescalesPerAxis) {
  TTypeSettingEntry style;
  // A new style starts at 720 x 576, so only the vertical values shrink, by 5/6; the left margin
  // stays 75.
  style.ScaleRenderResolution(720, 480);
  EXPECT_EQ(style.RenderResY(), 480);
  EXPECT_EQ(style.VertMargin(), 52);    // 62 x 480/576 = 51.67
  EXPECT_EQ(style.Font().Height, -22);  // -27 x 5/6 = -22.5, ties to even
  EXPECT_EQ(style.ScaleY(), 83);
  EXPECT_EQ(style.LeftMargin(), 75);
  EXPECT_FLOAT_EQ(style.RescaleY(), 480.0f / 576.0f);
  EXPECT_EQ(style.GetReScaledY(576), 480);
  // The factor is relative to the previous resolution. Repeating the same size gives 1 and must
  // not shrink the values again.
  style.ScaleRenderResolution(720, 480);
  EXPECT_FLOAT_EQ(style.RescaleY(), 1.0f);
  EXPECT_EQ(style.VertMargin(), 52);
  // A height of 0 leaves the vertical axis alone, while the doubled width takes the left margin
  // from 75 to 150.
  style.ScaleRenderResolution(1440, 0);
  EXPECT_EQ(style.LeftMargin(), 150);
  EXPECT_EQ(style.OutlineSize(), 2);
  EXPECT_EQ(style.RenderResY(), 480);
}

TEST(TypeSettingEntry, CodePageOpacityAndNearestColour) {
  TTypeSettingEntry style;
  // 1256 is the Arabic code page, so choosing it turns on right-to-left reading, and a Latin one
  // turns it off.
  style.SetCodePage(1256);
  EXPECT_TRUE(style.RTLReadingOrder());
  style.SetCodePage(1252);
  EXPECT_FALSE(style.RTLReadingOrder());
  style.ClearChangeFlag();
  // 150 is limited to 100, which the text already has. An unchanged value must not mark the style
  // as modified, which is why the flag is cleared first.
  style.SetTextOpacityPercent(150);
  EXPECT_EQ(style.TextColor(), 0xFFFFFFFFu);
  EXPECT_FALSE(style.Modified());
  style.SetTextOpacityPercent(50);  // 127.5 + 0.5 truncated
  EXPECT_EQ(style.TextColor(), 0x80FFFFFFu);
  EXPECT_TRUE(style.Modified());
  style.SetShadowOpacityPercent(-3);
  EXPECT_EQ(style.ShadowColor(), 0x00000000u);
  // Opacity is stored in one byte, so 50 comes back as 128 / 255.
  EXPECT_NEAR(style.TextOpacityPercent(), 50.2, 0.01);
  // text 0x80FFFFFF, outline 0xFF000000, shadow 0, background 0: the earlier wins ties.
  EXPECT_EQ(style.NearestColor(0xFF202020), 0xFF000000u);
  EXPECT_EQ(style.NearestColor(0x00000000), 0x00000000u);
  EXPECT_EQ(style.NearestColor(0x90F0F0F0), 0x80FFFFFFu);
  // A value outside the enum becomes WS_SMART_EVEN.
  style.SetWrapStyle(static_cast<E_Wrap_Style>(7));
  EXPECT_EQ(style.WrapStyle(), WS_SMART_EVEN);
}

TEST(TypeSettingEntry, FontTakesItsColourIntoTheTextColour) {
  TTypeSettingEntry style;
  style.SetTextColor(0x40FFFFFF);
  TFont font;
  font.Color = 0x123456;
  font.Set(fsItalic, true);
  style.SetFont(font);
  // Only the lower 24 bits come from the font; the alpha of 0x40 set before survives.
  EXPECT_EQ(style.TextColor(), 0x40123456u);
  EXPECT_TRUE(style.Font().Has(fsItalic));
}

TEST(TypeSettingList, AssignCopiesEveryStyleValue) {
  TTypeSettingList a, b;
  TTypeSettingEntry* s = a.Add();
  s->SetOutlineColor(0xFF00FF00);
  s->SetAngle(-450);
  s->SetShadowSharpness(3);
  s->ScaleRenderResolution(640, 480);
  // Cleared so that the flag checked at the end can only come from the merge.
  a.ClearModifiedFlag();
  b.Merge(&a, false);
  const TTypeSettingEntry* c = b.Items(0);
  EXPECT_EQ(c->OutlineColor(), 0xFF00FF00u);
  EXPECT_EQ(c->Angle(), -450);
  EXPECT_EQ(c->ShadowSharpness(), 3);
  EXPECT_EQ(c->RenderResX(), 640);
  EXPECT_EQ(c->LeftMargin(), s->LeftMargin());
  EXPECT_FLOAT_EQ(c->RescaleX(), s->RescaleX());
  EXPECT_TRUE(a.Modified());  // assigning from a style marks the source
}

TEST(TypeSettingList, FontFilesAreListedAndMadeRelative) {
  TTypeSettingList list;
  list.Add()->Setfont_file("/fonts/a.ttf");
  list.Add();
  list.Add()->Setfont_file("/fonts/sub/b.ttf");
  QStringList files;
  // A style without a font file is skipped, so three styles give two; a null list returns just the
  // count.
  EXPECT_EQ(list.Build_File_List(&files), 2);
  EXPECT_EQ(files, QStringList({"/fonts/a.ttf", "/fonts/sub/b.ttf"}));
  list.make_path_relative("/fonts/");
  EXPECT_EQ(list.Items(2)->font_file(), "sub/b.ttf");
  // The base has no trailing slash here, so joining must add one.
  list.make_path_absolute("/other");
  EXPECT_EQ(list.Items(2)->font_file(), "/other/sub/b.ttf");
  EXPECT_EQ(list.Build_File_List(nullptr), 2);
}
