// The chapter list: inserting and removing chapter points, the encoding pass, and the
// chapter menu's captions and pictures from a template.

#include <gtest/gtest.h>

#include "authoring/chapters/ChapterCollection.h"
#include "authoring/menu/MenuTemplate.h"

namespace {

// List starts are in microseconds, so 10 * kS is a chapter at ten seconds.
constexpr int64_t kS = 1'000'000;

std::vector<int64_t> Starts(const TChapter_collection& list) {
  std::vector<int64_t> v;
  v.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) v.push_back(list.Chapters(i)->start_pts());
  return v;
}

// Goes through Setstart_pts rather than SetStartDirect, so each picture start moves along with its
// chapter; the src_start_pts checks begin from that state.
void AddAt(TChapter_collection& list, std::initializer_list<int64_t> seconds) {
  for (int64_t s : seconds) list.AddChapter()->Setstart_pts(s * kS);
}

}  // namespace

TEST(Chapters, AddingAndRemovingPoints) {
  TChapter_collection list(nullptr);
  EXPECT_EQ(list.max_chapters(), 99);
  EXPECT_EQ(list.chapter_name_format, "Chapter #%d");
  EXPECT_EQ(list.Auto_add_period, NO_TIME);
  // An empty list also gets its first chapter at 0, so asking for three gives four entries.
  EXPECT_TRUE(list.Add_Chapters(3, 10 * kS));
  EXPECT_EQ(Starts(list), (std::vector<int64_t>{0, 10 * kS, 20 * kS, 30 * kS}));

  TChapter_collection later(nullptr);
  AddAt(later, {0, 15});
  // New points stay on multiples of the period: 10 s, which lies before the existing chapter at 15
  // s, is not added, while 20 s and 30 s are.
  EXPECT_TRUE(later.Add_Chapters(3, 10 * kS));
  EXPECT_EQ(Starts(later), (std::vector<int64_t>{0, 15 * kS, 20 * kS, 30 * kS}));

  TChapter_collection two(nullptr);
  two.Setmax_chapters(2);
  // The chapter at 0 and the one at 10 s already fill the limit of two. The result is false, yet
  // the chapters that fitted stay in the list.
  EXPECT_FALSE(two.Add_Chapters(3, 10 * kS));
  EXPECT_EQ(Starts(two), (std::vector<int64_t>{0, 10 * kS}));
  EXPECT_EQ(two.Insert_chapter(5 * kS), nullptr);
  // 9 s is 1 s away from the second chapter and 9 s from the first, so an existing chapter comes
  // back where Insert_chapter gives null.
  EXPECT_EQ(two.Add_New_Chapter(9 * kS), two.Chapters(1));  // full: the nearest

  // A start that is already taken gives null and leaves the list as it was; Add_New_Chapter
  // returns the chapter found there instead.
  EXPECT_EQ(list.Insert_chapter(0), nullptr);
  EXPECT_EQ(list.Count(), 4);
  Tchapter* inserted = list.Insert_chapter(15 * kS);
  EXPECT_EQ(inserted->Index(), 2);
  EXPECT_EQ(list.Add_New_Chapter(15 * kS), inserted);
  TChapter_collection empty(nullptr);
  ASSERT_NE(empty.Add_New_Chapter(7 * kS), nullptr);
  EXPECT_EQ(Starts(empty), (std::vector<int64_t>{7 * kS}));
  // The list is now 0, 10, 15, 20, 30 s. Moving the 15 s chapter to 35 s puts it behind 30 s, and
  // the result is its new index, 4.
  EXPECT_EQ(list.ModifyChapter(2, 35 * kS), 4);

  TChapter_collection span(nullptr);
  AddAt(span, {0, 8, 10, 12, 15, 20});
  // The span takes in its start but not its end: 10 s and 12 s go, 15 s stays. Chapters after the
  // cut move back by its length, so 15 becomes 10 and 20 becomes 15.
  EXPECT_EQ(span.Remove_chapters(10 * kS, 5 * kS), 2);
  EXPECT_EQ(Starts(span), (std::vector<int64_t>{0, 8 * kS, 10 * kS, 15 * kS}));

  TChapter_collection six(nullptr);
  six.Setmax_chapters(10);
  AddAt(six, {0, 1, 2, 3, 4, 5});
  // Six chapters against a limit of four: the last two, at 4 s and 5 s, are dropped.
  six.Setmax_chapters(4);
  EXPECT_EQ(Starts(six), (std::vector<int64_t>{0, 1 * kS, 2 * kS, 3 * kS}));

  // The picture's start follows the chapter's while they were equal.
  Tchapter* c = six.Chapters(1);
  c->Setstart_pts(2 * kS);
  EXPECT_EQ(c->src_start_pts(), 2 * kS);
  // A picture start of its own ends the coupling, so the next change of the chapter's start leaves
  // it at 7.
  c->Setsrc_start_pts(7);
  c->Setstart_pts(3 * kS);
  EXPECT_EQ(c->src_start_pts(), 7);

  // Exchange swaps by position and does not sort again, so 3 s now stands first and 0 last. The
  // copy below has to keep this order, and the limit too.
  six.Exchange(0, 3);
  EXPECT_EQ(six.Chapters(0)->start_pts(), 3 * kS);
  EXPECT_EQ(six.Chapters(3)->start_pts(), 0);

  TChapter_collection copy(nullptr);
  copy.Assign(six);
  EXPECT_EQ(Starts(copy), Starts(six));
  EXPECT_EQ(copy.max_chapters(), 4);
}

TEST(Chapters, EncodingPass) {
  TChapter_collection list(nullptr);
  AddAt(list, {0, 60});
  // Set before prepare to show that an id already given is kept; the first chapter still has -1
  // and gets one.
  list.Chapters(1)->Cell_Id = 5;
  list.prepare();
  EXPECT_EQ(list.Chapters(0)->Cell_Id, 257);
  EXPECT_EQ(list.Chapters(1)->Cell_Id, 5);
  Tchapter* run = nullptr;
  EXPECT_TRUE(list.switch_needed(0, run));
  EXPECT_EQ(run, list.Chapters(0));
  // The test itself marks the chapter as reached. From then on 30 s asks for no switch, while 60
  // s, exactly the next start, does.
  run->SetActive(true);
  EXPECT_FALSE(list.switch_needed(30 * kS, run));
  EXPECT_TRUE(list.switch_needed(60 * kS, run));
  EXPECT_EQ(run, list.Chapters(1));

  TChapter_collection automatic(nullptr);
  automatic.Auto_add_period = 300 * kS;
  // The list is empty here; prepare supplies the chapter that the next line activates.
  automatic.prepare();
  automatic.Chapters(0)->SetActive(true);
  EXPECT_FALSE(automatic.switch_needed(300 * kS, run));
  // The period has to be exceeded, not just met: 300 s adds nothing, one microsecond more does.
  // The new chapter still starts on the period at 300 s, not at the time passed in.
  EXPECT_TRUE(automatic.switch_needed(300 * kS + 1, run));
  EXPECT_EQ(run->start_pts(), 300 * kS);
  EXPECT_EQ(automatic.Count(), 2);

  TChapter_collection next(nullptr);
  AddAt(next, {0, 10});
  next.prepare();
  // A chapter counts as entered slightly early: 30 ms before its start at 10 s is close enough, 36
  // ms is not.
  EXPECT_TRUE(next.InNewChapter(9'970'000));
  EXPECT_FALSE(next.InNewChapter(9'964'000));
  bool added = false;
  // The chapter at 10 s already exists, so SetNext reports no addition and only records the real
  // start. With no chapter after it, InNewChapter is false at 20 s.
  Tchapter* second = next.SetNext(10 * kS, added);
  EXPECT_FALSE(added);
  EXPECT_EQ(second, next.Chapters(1));
  EXPECT_EQ(second->real_start_pts(), 10 * kS);
  EXPECT_FALSE(next.InNewChapter(20 * kS));

  TChapter_collection select(nullptr);
  AddAt(select, {0, 10});
  select.prepare();
  EXPECT_EQ(select.Select(12 * kS, false), select.Chapters(0));  // the next one is not active
  // Once inactive chapters may be chosen, the one at 10 s is taken and 12 s is recorded as its
  // real start; selecting it again at 11 s moves that back to the earlier time.
  Tchapter* ch = select.Select(12 * kS, true);
  EXPECT_EQ(ch, select.Chapters(1));
  EXPECT_EQ(ch->real_start_pts(), 12 * kS);
  select.Select(11 * kS, true);
  EXPECT_EQ(ch->real_start_pts(), 11 * kS);
}

TEST(Chapters, CaptionsAndTheChapterMenu) {
  TChapter_collection list(nullptr);
  AddAt(list, {0, 10, 20, 30, 40});
  // text_value keeps the raw format; only final_text_label fills in the number. Captions count
  // from 1 while param counts from 0, so index 2 has param 2 but caption number 3.
  EXPECT_EQ(list.Chapters(0)->text_value(), "Chapter #%d");
  EXPECT_EQ(list.Chapters(1)->final_text_label(), "Chapter #2");
  EXPECT_EQ(list.Chapters(2)->param(), 2);
  EXPECT_EQ(list.Chapters(2)->Location(), ML_PLAY_CHAPTER);
  list.Chapters(2)->Settext_value(QStringLiteral("<c>/<cc>"));
  EXPECT_EQ(list.Chapters(2)->final_text_label(), "3/5");
  EXPECT_EQ(list.Chapters(2)->text_action(), SNAPACTION_REPLACE);

  TMenu_Template t;
  // A template without any page cannot supply a chapter layout, so nothing is applied.
  EXPECT_FALSE(list.Apply_template(t));
  TMenu_Scene* page = t.pages().Add();
  page->style = MNUS_CHAPTER;
  // The two blocks differ in picture position (10 and 110) and caption width (90 and 91), so the
  // checks can tell which one a chapter was given.
  for (int i = 0; i < 2; ++i) {
    TMenu_Block* b = page->blocks().Add();
    TMenu_Graphic* pic = b->Gfx().Add();
    pic->Setgfx_type(GT_VIDEO);
    pic->SetLocation(ML_PLAY_CHAPTER);
    pic->Setparam(i);
    pic->SetBounds(10 + 100 * i, 20, 90, 50);
    TMenu_Graphic* cap = b->Gfx().Add();
    cap->SetLocation(ML_PLAY_CHAPTER);
    cap->Setparam(i);
    cap->SetStyle(QStringLiteral("Caption"));
    cap->SetBounds(0, 0, 90 + i, 30);
  }
  EXPECT_TRUE(list.Apply_template(t));
  // Five chapters share two places, so index 3 wraps to place 1: left is 10 + 100 * 1 = 110. Its
  // param stays 3, its own index, and is not overwritten by the template's 1.
  Tchapter* c = list.Chapters(3);
  EXPECT_TRUE(c->have_text);
  EXPECT_TRUE(c->have_bg);
  EXPECT_EQ(c->text_width, 91);  // text graphic 3 mod 2
  EXPECT_EQ(c->text_style(), "Caption");
  EXPECT_EQ(c->Left(), 110);
  EXPECT_EQ(c->param(), 3);
  EXPECT_EQ(c->original_type(), GT_VIDEO);
}
