// Recognition of inline tags: SubRip's HTML-like tags and SubStation override blocks.

#include <gtest/gtest.h>

#include <QLocale>
#include <typeinfo>

#include "subtitles/subtitle/SrtFontTag.h"
#include "subtitles/subtitle/SrtTagFactory.h"
#include "subtitles/subtitle/SsaTag.h"

namespace {

// The factory is a temporary that is gone once the call returns, so the tag handed back has to
// stand on its own.
std::unique_ptr<TSrtTag> TagAt0(const QString& text) { return SrtTagFactory().parse(text, 0); }

// Null both for no tag and for a tag of another class, so a test asserts the result before reading
// through it. The pointer is borrowed from tag.
template <class T>
const T* As(const std::unique_ptr<TSrtTag>& tag) {
  return dynamic_cast<const T*>(tag.get());
}

}  // namespace

TEST(SrtTag, FixedTagsWithTheirClosingFormsAndSizes) {
  struct Case {
    const char* text;
    const std::type_info& type;
    bool end;
    int size;
  };
  // Sizes run from the opening bracket through the closing one: an italic tag is 3 long and its
  // closing form 4, with the x behind it left out. A tag may open with one kind of bracket and
  // close with the other.
  const Case cases[] = {
      {"<i>x", typeid(TSrtITag), false, 3},      {"<I>x", typeid(TSrtITag), false, 3},
      {"</I>x", typeid(TSrtITag), true, 4},      {"<b>", typeid(TSrtBTag), false, 3},
      {"</u>", typeid(TSrtUTag), true, 4},       {"<s>", typeid(TSrtSTag), false, 3},
      {"<!b>", typeid(TSrtNBTag), false, 4},     {"</!b>", typeid(TSrtNBTag), true, 5},
      {"<!I>", typeid(TSrtNITag), false, 4},     {"<br>", typeid(TSrtBRTag), false, 4},
      {"</BR>", typeid(TSrtBRTag), true, 5},     {"{i>", typeid(TSrtITag), false, 3},
      {"</font>", typeid(TSrtFontTag), true, 7}, {"<\\b1}", typeid(TSsaTag), false, 5},
  };
  for (const Case& c : cases) {
    const auto tag = TagAt0(c.text);
    ASSERT_NE(tag, nullptr) << c.text;
    const TSrtTag& t = *tag;
    EXPECT_EQ(typeid(t), c.type) << c.text;
    EXPECT_EQ(tag->EndTag(), c.end) << c.text;
    EXPECT_EQ(tag->Size(), c.size) << c.text;
  }
  for (const char* text : {"<br/>", "<br />", "<x>", "<i", "<", "<font"}) EXPECT_EQ(TagAt0(text), nullptr) << text;
}

TEST(SrtFontTag, AttributesSizeFaceAndColour) {
  struct Case {
    const char* text;
    bool colour;
    TColor32 value;
  };
  // Eight digits lead with a transparency that is inverted into alpha: 0xFF - 0x80 = 0x7F. Six
  // digits give alpha 0xFF. An unquoted value still makes a font tag, but one without a colour.
  for (Case c :
       {Case{"<font color=\"#FF0000\">", true, 0xFFFF0000}, Case{"<font color=\"#80FF0000\">", true, 0x7FFF0000},
        Case{"<font color=#FF0000>", false, 0}, Case{"<FONT Color = \"#00ff00\">", true, 0xFF00FF00}}) {
    const auto tag = TagAt0(c.text);
    const auto* font = As<TSrtFontTag>(tag);
    ASSERT_NE(font, nullptr) << c.text;
    EXPECT_EQ(font->Size(), static_cast<int>(strlen(c.text)));
    EXPECT_EQ(font->Font_Color_Defined(), c.colour) << c.text;
    if (c.colour) {
      EXPECT_EQ(font->FontColorValue(), c.value) << c.text;
    }
  }
  // Bad hex digits cost the whole tag, not just its colour.
  EXPECT_EQ(TagAt0("<font color=\"#GG0000\">"), nullptr);

  const auto tag = TagAt0("<font size=\"28\" face=\"Arial\">text");
  const auto* font = As<TSrtFontTag>(tag);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Size(), 29);
  TDrawContext context;
  context.Font.Name = "DejaVu Sans";
  context.Font.Height = -20;
  tag->Transform(context);
  EXPECT_EQ(context.Font.Height, -28);
  EXPECT_EQ(context.Font.Name, "Arial");
  EXPECT_TRUE(context.Bitmap32Mode);
}

TEST(SrtTagFactory, RecognitionLeavesThePrototypesUntouched) {
  // The sized tag is parsed first, so a size left in state shared between the calls would show up
  // in the bare one.
  const auto sized = TagAt0("<font size=\"28\">");
  const auto plain = TagAt0("<font>");
  ASSERT_TRUE(As<TSrtFontTag>(sized) && As<TSrtFontTag>(plain));
  EXPECT_TRUE(As<TSrtFontTag>(sized)->FontSize());
  EXPECT_FALSE(As<TSrtFontTag>(plain)->FontSize());
  EXPECT_EQ(As<TSrtFontTag>(sized)->FontSizeValue(), 28);
  EXPECT_NE(sized.get(), plain.get());
}

TEST(SsaTag, OverrideCodes) {
  // Ownership moves from tag to the result only after the cast succeeds; otherwise tag still frees
  // the object.
  const auto parse = [](const char* text) {
    auto tag = TagAt0(text);
    auto* ssa = dynamic_cast<TSsaTag*>(tag.get());
    EXPECT_NE(ssa, nullptr) << text;
    return std::unique_ptr<TSsaTag>(ssa ? static_cast<TSsaTag*>(tag.release()) : nullptr);
  };
  // \an counts like a numeric keypad but is stored in the numbering of \a: 8, top centre, becomes
  // 6 and 4, middle left, becomes 9.
  EXPECT_EQ(parse("{\\an8}")->Align.value, 6);
  EXPECT_EQ(parse("{\\an4}")->Align.value, 9);
  EXPECT_FALSE(parse("{\\an0}")->Align.set);
  EXPECT_EQ(parse("{\\a6}")->Align.value, 6);
  // Point and comma both start the fraction, and a half is rounded to the even number: 120.5 gives
  // 120, 120,6 gives 121.
  EXPECT_EQ(parse("{\\fscx120.5}")->ScaleX.value, 120);
  EXPECT_EQ(parse("{\\fscx120,6}")->ScaleX.value, 121);
  EXPECT_EQ(parse("{\\fscy}")->ScaleY.value, 100);
  EXPECT_EQ(parse("{\\frz-12.6}")->Rotation.value, -13);
  EXPECT_EQ(parse("{\\fs32}")->FontSize.value, 32);
  EXPECT_FALSE(parse("{\\fscz}")->FontSize.set);
  EXPECT_EQ(parse("{\\fsp3}")->Spacing.value, 3);
  EXPECT_EQ(parse("{\\fnDejaVu Sans}")->FontName.value, "DejaVu Sans");
  // \bord2 ends the reading of codes: \b1 before it counts, \i1 after it does not. The size still
  // spans the block to its brace: 1 + 3 + 6 + 3 + 1 = 14.
  const auto stops = parse("{\\b1\\bord2\\i1}");
  EXPECT_TRUE(stops->Bold.set && stops->Bold.value);
  EXPECT_FALSE(stops->Italic.set);
  EXPECT_EQ(stops->Size(), 14);
  const auto off = parse("{ \\i0\\u1}");
  EXPECT_TRUE(off->Italic.set && !off->Italic.value);
  EXPECT_TRUE(off->Underline.value);
  EXPECT_FALSE(parse("{x\\b1}")->Bold.set);  // content must start with a code
  // The block whose brace is the text's last character is recognised.
  EXPECT_NE(SrtTagFactory().parse("ab{\\i1}", 2), nullptr);
  EXPECT_EQ(SrtTagFactory().parse("ab{\\i1", 2), nullptr);
}

TEST(SsaTag, PositionIsReadWithAPointWhateverTheLocale) {
  // Holds the default in force now. It is put back before the first assertion, so a failure cannot
  // leave the German locale to later tests.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  auto tag = TagAt0("{\\pos(100.5,-201.5)}");
  QLocale::setDefault(saved);
  const auto* ssa = dynamic_cast<const TSsaTag*>(tag.get());
  ASSERT_NE(ssa, nullptr);
  EXPECT_TRUE(ssa->PosX.set && ssa->PosY.set);
  EXPECT_EQ(ssa->PosX.value, 100);
  EXPECT_EQ(ssa->PosY.value, 202);
  // One unreadable coordinate leaves x unset as well.
  const auto bad_y = TagAt0("{\\pos(10,y)}");
  EXPECT_FALSE(dynamic_cast<const TSsaTag*>(bad_y.get())->PosX.set);
}

TEST(SsaTag, TransformChangesTheContext) {
  auto tag = TagAt0("{\\b1\\i1\\fnDejaVu Serif\\fs30\\fscx150\\frz45\\fsp260}");
  TDrawContext context;
  tag->Transform(context);
  EXPECT_TRUE(context.Font.Has(fsBold) && context.Font.Has(fsItalic));
  EXPECT_EQ(context.Font.Name, "DejaVu Serif");
  EXPECT_EQ(context.Font.Size(), 30);
  EXPECT_EQ(context.ScaleX, 150);
  EXPECT_EQ(context.Rotation, 45);
  EXPECT_EQ(context.Spacing, 4);  // the low byte
}
