// Captions of customizers fitted into their boxes, measured with fixed metrics so that
// no font decides the results.

#include <gtest/gtest.h>

#include "authoring/menu/MenuCustomizer.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "subtitles/subtitle/tests/FixedMetrics.h"

namespace {

const TFixedMetrics kFixed;

// Characters are 10 pixels wide, a line is the font's pixel height: 12 points are 16
// pixels, 7 points 9.
class CaptionFit : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Title", "Caption"}) {
      TTypeSettingEntry* s = styles.Add();
      s->SetName(name);
      s->SetRenderResX(720);
      s->SetRenderResY(576);
      s->SetLeftMargin(0);
      s->SetRightMargin(0);
      s->SetVertMargin(0);
      s->SetOutlineSize(0);
      s->SetShadowOffset(0);
      s->SetWrapStyle(WS_NO_WORDWRAP);
      TFont font = s->Font();
      font.SetSize(12);
      s->SetFont(font);
    }
  }
  TTypeSettingEntry& Caption() { return *styles.FindByName("Caption"); }

  TTypeSettingList styles;
};

struct Box {
  const char* text;
  int width, height;
};

// The same caption in a plain text customizer and in a chapter's caption.
std::unique_ptr<TMenu_customizer> Customizer(bool chapter, const Box& box) {
  if (chapter) {
    auto c = std::make_unique<TChapter_customizer>();
    c->have_text = true;
    c->Settext_value(box.text);
    c->Settext_style("Caption");
    c->text_width = box.width;
    c->text_height = box.height;
    // The picture's box and style are not the caption's.
    c->SetBounds(0, 0, 720, 576);
    c->SetStyle("Title");
    return c;
  }
  auto c = std::make_unique<TMenu_customizer>();
  c->Setgfx_type(GT_TEXT);
  c->Setoriginal_type(GT_TEXT);
  c->Setvalue(box.text);
  c->SetStyle("Caption");
  c->SetBounds(0, 0, box.width, box.height);
  return c;
}

TEST_F(CaptionFit, FitsTruncatesOrShrinks) {
  struct Case {
    Box box;
    bool overflow;
    bool truncated;       // text_truncate's answer
    const char* result;   // the caption after text_truncate
    const char* message;  // its new_text
    int font_size;        // the shared style's size afterwards
  } cases[] = {
      {{"Menu", 100, 20}, false, true, "Menu", "Menu", 12},
      // 110 pixels into 100.
      {{"Chapter one", 100, 20}, true, true, "Chapter on", "Chapter on", 12},
      // Not one character is 10 pixels high at 12 points: the text stays, the font goes down.
      {{"Menu", 100, 10}, true, true, "Menu", "Font size 12 -> 7 in \"Caption\"", 7},
      // Neither cutting nor a smaller font makes a 1-pixel box wide enough.
      {{"Menu", 1, 20}, true, false, "Menu", "", 12},
      // A box without a size is not measured, and nothing is cut or shrunk for it.
      {{"Menu", 0, 20}, false, false, "Menu", "", 12},
      {{"Menu", 100, 0}, false, false, "Menu", "", 12},
      // An empty caption has nothing to cut and no font to blame.
      {{"", 100, 20}, false, false, "", "", 12},
  };
  for (bool chapter : {false, true})
    for (const Case& c : cases) {
      styles.Clear();
      SetUp();
      const std::string label = std::string(chapter ? "chapter " : "plain ") + c.box.text + " " +
                                std::to_string(c.box.width) + "x" + std::to_string(c.box.height);
      auto cust = Customizer(chapter, c.box);
      cust->Ftext_overflow = true;
      cust->fit(styles, &kFixed);
      EXPECT_EQ(cust->text_overflow(), c.overflow) << label;
      EXPECT_EQ(cust->check_fit(styles, c.box.text, "Caption", &kFixed), !c.overflow) << label;
      QString old_text, new_text;
      EXPECT_EQ(cust->text_truncate(styles, old_text, new_text, &kFixed), c.truncated) << label;
      EXPECT_EQ(old_text, c.box.text) << label;
      EXPECT_EQ(cust->text_value(), c.result) << label;
      if (c.truncated) {
        EXPECT_EQ(new_text, c.message) << label;
      }
      EXPECT_EQ(Caption().Font().Size(), c.font_size) << label;
      // The shared style keeps its own render size; the other style is not touched.
      EXPECT_EQ(Caption().RenderResX(), 720) << label;
      EXPECT_EQ(Caption().RenderResY(), 576) << label;
      EXPECT_EQ(styles.FindByName("Title")->Font().Size(), 12) << label;
    }
}

TEST_F(CaptionFit, StylesAndTypes) {
  // check_fit measures in the style it is given, in the caption's own box.
  auto cust = Customizer(false, {"Menu", 100, 10});
  TTypeSettingEntry* title = styles.FindByName("Title");
  TFont small = title->Font();
  small.SetSize(7);
  title->SetFont(small);
  EXPECT_FALSE(cust->check_fit(styles, "Menu", "Caption", &kFixed));
  EXPECT_TRUE(cust->check_fit(styles, "Menu", "Title", &kFixed));
  // An unknown style name is measured in the list's default style.
  styles.Setdefault_style_name("Title");
  EXPECT_TRUE(cust->check_fit(styles, "Menu", "no such style", &kFixed));

  // text_reduce names the shared style and both sizes.
  TTypeSettingEntry* otse = nullptr;
  int old_size = 0, new_size = 0;
  ASSERT_TRUE(cust->text_reduce(styles, otse, old_size, new_size, &kFixed));
  EXPECT_EQ(otse, &Caption());
  EXPECT_EQ(old_size, 12);
  EXPECT_EQ(new_size, 7);

  // A picture customizer has no caption to measure.
  auto picture = Customizer(false, {"pics/still.png", 10, 10});
  picture->Setoriginal_type(GT_BITMAP);
  picture->Setgfx_type(GT_BITMAP);
  picture->Ftext_overflow = true;
  picture->fit(styles, &kFixed);
  EXPECT_FALSE(picture->Ftext_overflow);
  EXPECT_FALSE(picture->text_overflow());
}

}  // namespace
