// The title sets' own menu pieces on the repository's test template: the title-menu
// item taken from the title page, and the captions fitted to the template's styles with
// fixed metrics.

#include <gtest/gtest.h>

#include "authoring/menu/MenuTemplate.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "subtitles/subtitle/tests/FixedMetrics.h"
#include "authoring/titleset/InputTitlesets.h"

namespace {

const QString kTemplateFile = QStringLiteral(FENWIX_MENU_TEMPLATE_DIR "/demo.hbt");
const TFixedMetrics kFixed;

class TitlesetMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    menus.file_name = kTemplateFile;
    ASSERT_TRUE(menus.LoadFromFile(false)) << menus.LastError().toStdString();
    project.Setmenu_template(&menus);
    for (int i = 0; i < 3; ++i) project.Add();
  }
  Tinput_titleset& Titleset(int i) { return *project.Items(i); }

  TMenu_Template menus;
  Tinput_titlesets project;
};

TEST_F(TitlesetMenus, TitleItemFromTheTitlePage) {
  // The title page has two episode slots, each a video and a caption; a third title set
  // takes the first slot again.
  const struct {
    int titleset;
    const char* slot;
  } cases[] = {{0, "ML_PLAY_EPISODE 0"}, {1, "ML_PLAY_EPISODE 1"}, {2, "ML_PLAY_EPISODE 0"}};
  for (const auto& c : cases) {
    Tinput_titleset& t = Titleset(c.titleset);
    ASSERT_TRUE(t.apply_title_template(menus)) << c.titleset;
    const TChapter_customizer& item = t.title_menu();
    EXPECT_EQ(item.Location(), ML_PLAY_EPISODE);
    EXPECT_EQ(item.menu_style(), MNUS_TITLE);
    EXPECT_EQ(item.param(), c.titleset);
    EXPECT_TRUE(item.have_text);
    EXPECT_EQ(item.text_value(), "Title <c>");
    EXPECT_EQ(item.text_style(), "Caption");
    EXPECT_EQ(item.text_width, 240);
    EXPECT_EQ(item.text_height, 40);
    EXPECT_TRUE(item.have_bg);
    EXPECT_EQ(item.gfx_type(), GT_VIDEO);
    EXPECT_EQ(item.original_type(), GT_VIDEO);
    EXPECT_EQ(item.name(), c.slot) << c.titleset;
    EXPECT_EQ(item.Width(), 240);
    EXPECT_EQ(item.Height(), 135);
  }
  // A caption the user wrote stays.
  Titleset(0).title_menu().Settext_value("Holidays");
  Titleset(0).apply_title_template(menus);
  EXPECT_EQ(Titleset(0).title_menu().text_value(), "Holidays");

  // A template without a title page gives neither caption nor picture.
  TMenu_Template empty;
  Tinput_titleset& t = Titleset(1);
  EXPECT_FALSE(t.apply_title_template(empty));
  EXPECT_FALSE(t.title_menu().have_text);
  EXPECT_FALSE(t.title_menu().have_bg);
  EXPECT_EQ(t.title_menu().Location(), ML_PLAY_EPISODE);
  EXPECT_EQ(t.title_menu().param(), 1);

  // The item and the customizers travel with a copy of the title set.
  t.snaps().Add()->Setvalue("Summer");
  Titleset(2).Assign(Titleset(0));
  EXPECT_EQ(Titleset(2).title_menu().text_value(), "Holidays");
  Titleset(2).Assign(t);
  ASSERT_EQ(Titleset(2).snaps().Count(), 1);
  EXPECT_EQ(Titleset(2).snaps().Items(0)->value(), "Summer");
}

TEST_F(TitlesetMenus, CaptionsFittedToTheTemplateStyles) {
  for (int i = 0; i < 2; ++i) {
    Tinput_titleset& t = Titleset(i);
    t.apply_title_template(menus);
    t.Chapters().Add_Chapters(1, 10'000'000);
    t.Chapters().Apply_template(menus);
  }
  // The styles' margins are a full frame's: in a 240 x 40 box they leave no room.
  project.update_text_fit(&kFixed);
  EXPECT_TRUE(Titleset(0).title_menu().text_overflow());

  // Without them, 10 pixels a character; captions have 20-pixel lines, titles 48.
  for (const char* name : {"Caption", "Title"}) {
    TTypeSettingEntry& style = *menus.TypeSettings().FindByName(name);
    style.SetLeftMargin(0);
    style.SetRightMargin(0);
    style.SetVertMargin(0);
  }
  Titleset(1).title_menu().Settext_value("Our summer by the sea, with the whole family and friends");
  Titleset(1).Chapters().Chapters(1)->Settext_value("Arrival");
  Titleset(1).Chapters().Chapters(0)->Settext_value("A_chapter_name_too_long");
  TMenu_customizer& page_title = *Titleset(1).snaps().Add();
  page_title.Setgfx_type(GT_TEXT);
  page_title.SetStyle("Title");
  page_title.SetBounds(60, 30, 600, 70);
  page_title.Setvalue("Summer 2026");
  TMenu_customizer& menu_title = *project.snaps().Add();
  menu_title.Setgfx_type(GT_TEXT);
  menu_title.SetStyle("Title");
  menu_title.SetBounds(60, 30, 600, 70);
  menu_title.Setvalue("Everything_we_filmed_in_the_summer_of_the_year_2026_at_the_sea");
  project.update_text_fit(&kFixed);

  const struct {
    const char* what;
    const TMenu_customizer& item;
    bool overflow;
  } cases[] = {
      {"title item 0", Titleset(0).title_menu(), false},  // "Title <c>": 90 of 240
      {"title item 1", Titleset(1).title_menu(), true},   // three lines of 20 pixels at least
      {"chapter 0.0", *Titleset(0).Chapters().Chapters(0), false},
      {"chapter 1.0", *Titleset(1).Chapters().Chapters(0), true},  // 230 of 150, no break
      {"chapter 1.1", *Titleset(1).Chapters().Chapters(1), false},
      {"title set's page title", page_title, false},
      {"project's page title", menu_title, true},  // 620 of 600
  };
  for (const auto& c : cases) EXPECT_EQ(c.item.text_overflow(), c.overflow) << c.what;

  // Without a template there is nothing to fit to; the flags stay.
  project.Setmenu_template(nullptr);
  project.update_text_fit(&kFixed);
  EXPECT_TRUE(menu_title.text_overflow());
}

}  // namespace
