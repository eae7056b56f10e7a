// The menu model's behaviour: copies, localised files, page timing and program chains,
// graphics and blocks, buttons and navigation, align groups, animations, customizers.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "authoring/menu/MenuCustomizer.h"
#include "authoring/menu/MenuTemplate.h"
#include "subtitles/subtitlefile/SubPalette.h"
#include "picture/loaders/ImageLoaders.h"

namespace {

// Creates an empty file along with the folders above it, because opening a file for writing does
// not create missing folders. ASSERT_TRUE returns from this helper only, so a failed open is
// recorded as a failure while the calling test runs on.
void Touch(const QString& name) {
  QDir().mkpath(QFileInfo(name).absolutePath());
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A template with one page and one block, which most tests start from. The initialisers run in
// declaration order, so tmpl must stay ahead of page, and page ahead of block. The two pointers
// lead into tmpl's own tree and are valid only as long as it is.
struct TPage {
  TMenu_Template tmpl;
  TMenu_Scene* page = tmpl.pages().Add();
  TMenu_Block* block = page->blocks().Add();
  TMenu_Button* AddButton(int32_t navv, int32_t navh = 0) {
    TMenu_Button* b = page->buttons().Add();
    b->Setnavv_index(navv);
    b->Setnavh_index(navh);
    return b;
  }
};

}  // namespace

TEST(MenuModel, CopiesAreDeepAndIgnoreOtherClasses) {
  TPage src;
  src.page->name = QStringLiteral("chapters");
  TMenu_Graphic* g = src.block->Gfx().Add();
  g->Setvalue(QStringLiteral("a.png"));
  src.block->Anim().Add()->Setleft(5);
  TMenu_Template copy;
  copy.Assign(src.tmpl);
  EXPECT_TRUE(PublishedEqual(copy, src.tmpl));
  // The edits reach two collections below the page, to a graphic and a keyframe. If Assign had
  // shared any of these children, the source's "a.png" and 5 would change with them.
  copy.pages().Items(0)->blocks().Items(0)->Gfx().Items(0)->Setvalue(QStringLiteral("b.png"));
  copy.pages().Items(0)->blocks().Items(0)->Anim().Items(0)->Setleft(6);
  EXPECT_EQ(g->value(), "a.png");
  EXPECT_EQ(src.block->Anim().Items(0)->left(), 5);
  EXPECT_FALSE(PublishedEqual(copy, src.tmpl));
  // A graphic copied onto a button (an unrelated class) leaves it alone.
  TMenu_Button* b = src.page->buttons().Add();
  // The button gets a value different from the graphic's "a.png", so an Assign that did take the
  // value over would show.
  b->Setvalue(QStringLiteral("button.png"));
  b->Assign(*g);
  EXPECT_EQ(b->value(), "button.png");
  // customizable reads true for an empty value and is copied as read.
  TMenu_Graphic empty;
  EXPECT_TRUE(empty.customizable());
  TMenu_Graphic to;
  to.Setvalue(QStringLiteral("x"));
  to.Assign(empty);
  // With a non-empty value the empty-value rule no longer applies, so the true read next must be
  // the flag that Assign stored.
  to.Setvalue(QStringLiteral("x"));
  EXPECT_TRUE(to.customizable());
}

TEST(MenuModel, LocalisedFilesResolveAgainstTheTemplateFolder) {
  QTemporaryDir dir;
  TPage p;
  p.tmpl.SetPath(dir.path() + QLatin1Char('/'));
  TMenu_Graphic* g = p.block->Gfx().Add();
  g->Setvalue(QStringLiteral("pics/menu.jpg"));
  g->SetLocale(0x040C);
  EXPECT_EQ(g->Getlocalized_file_name(), QString());
  // The files appear from the least to the most preferred place, and the earlier ones stay, so
  // each step proves which one wins: the bare name in the template folder, then the relative path,
  // then the relative path with the locale as four hex digits before the extension.
  Touch(dir.filePath("menu.jpg"));
  EXPECT_EQ(g->Getlocalized_file_name(), dir.filePath("menu.jpg"));
  Touch(dir.filePath("pics/menu.jpg"));
  EXPECT_EQ(g->Getlocalized_file_name(), dir.filePath("pics/menu.jpg"));
  Touch(dir.filePath("pics/menu_040C.jpg"));
  EXPECT_EQ(g->Getlocalized_file_name(), dir.filePath("pics/menu_040C.jpg"));
  // With locale 0 the suffix is not tried, although menu_040C.jpg still exists.
  g->SetLocale(0);
  EXPECT_EQ(g->Getlocalized_file_name(), dir.filePath("pics/menu.jpg"));
  // Never the current directory: without a template a relative name finds nothing.
  const QString cwd = QDir::currentPath();
  // The folder does hold pics/menu.jpg, so a lookup against the current directory would succeed
  // here and be noticed.
  QDir::setCurrent(dir.path());
  TMenu_Graphic alone;
  alone.Setvalue(QStringLiteral("pics/menu.jpg"));
  EXPECT_EQ(alone.Getlocalized_file_name(), QString());
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow, and before the temporary folder is removed.
  QDir::setCurrent(cwd);

  TMenu_Graphic text;
  text.Setvalue(QStringLiteral("TEXT"));
  QStringList files;
  // Here the value is wording and not a file name, so it adds nothing to the file list and is not
  // turned into a path.
  EXPECT_EQ(text.Build_File_List(&files), 0);
  text.make_path_absolute(dir.path());
  EXPECT_EQ(text.value(), "TEXT");
  EXPECT_TRUE(files.isEmpty());
}

TEST(MenuModel, PageTimelineAndProgramChains) {
  TMenu_Scene none;
  // A page without durations accepts even a negative time in the outro.
  EXPECT_TRUE(none.TimeStamp_Check(-5'000'000, MNUP_OUTRO));
  TPage p;
  p.page->Setdurations(2'000'000, 10'000'000, 1'000'000);
  // Times count from the start of the given part and may reach back into an earlier one. With an
  // intro of 2,000,000, main time -1,000,000 is 1,000,000 on the page, while -2,500,000 falls
  // 500,000 before its start.
  EXPECT_TRUE(p.page->TimeStamp_Check(-1'000'000, MNUP_MAIN));
  EXPECT_FALSE(p.page->TimeStamp_Check(-2'500'000, MNUP_MAIN));
  // The outro begins after intro and main, at 2,000,000 + 10,000,000, so 500,000 into it is
  // 12,500,000 on the page. TimeStamp_Relative reverses this.
  EXPECT_EQ(p.page->TimeStamp_Absolute(500'000, MNUP_OUTRO), 12'500'000);
  EXPECT_EQ(p.page->TimeStamp_Relative(12'500'000, MNUP_OUTRO), 500'000);

  p.page->Base_VobID = 7;
  uint16_t counter = 10;
  TInternal_PGCS& pgcs = p.page->PGC_List();
  TInternal_PGC* intro = pgcs.Get_Link_PGC(MNUP_INTRO, PGCA_LINKPGC, 3, counter);
  TInternal_PGC* main = pgcs.Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 3, counter);
  TInternal_PGC* outro = pgcs.Get_Link_PGC(MNUP_OUTRO, PGCA_LINKTITLE, 2, counter);
  // Each pair is the page's Base_VobID and a cell number, with cells 1, 2 and 3 for intro, main
  // and outro. The intro's chain runs on into the main part, so it lists two cells.
  EXPECT_EQ(intro->FCell_List, (std::vector<TVobCellrecord>{{7, 1}, {7, 2}}));
  EXPECT_EQ(main->FCell_List, (std::vector<TVobCellrecord>{{7, 2}}));
  EXPECT_EQ(outro->FCell_List, (std::vector<TVobCellrecord>{{7, 3}}));
  // Each new chain takes the counter's value and raises it by one: intro 10, main 11, outro 12,
  // which leaves 13 for the next.
  EXPECT_EQ(intro->PGC_Number, 10);
  EXPECT_EQ(outro->PGC_Number, 12);
  EXPECT_EQ(counter, 13);
  EXPECT_EQ(pgcs.Get_Link_PGC(MNUP_MAIN, PGCA_LINKTITLE, 9, counter), main);  // reused by part alone
  // Unlike the main part, the outro is not matched by part alone: another action with the same
  // parameter 2 gets a chain of its own. Get_PGC_Number still answers with the first outro's
  // number.
  EXPECT_NE(pgcs.Get_Link_PGC(MNUP_OUTRO, PGCA_LINKPGC, 2, counter), outro);
  EXPECT_EQ(pgcs.Get_PGC_Number(MNUP_OUTRO), 12);

  TPage q;
  q.page->Setdurations(0, 10'000'000, 1'000'000);
  uint16_t c2 = 1;
  // An intro of length 0 gets no chain. The list's absent_pgc stands in for it, carries the
  // requested parameter 42 as its number, and leaves the counter alone.
  TInternal_PGC* absent = q.page->PGC_List().Get_Link_PGC(MNUP_INTRO, PGCA_LINKPGC, 42, c2);
  EXPECT_EQ(absent, &q.page->PGC_List().absent_pgc());
  EXPECT_EQ(absent->PGC_Number, 42);
  EXPECT_EQ(c2, 1);
  // Cells are numbered over the parts that exist, so without an intro the main part is cell 1 and
  // the outro cell 2. The first number of each pair is 0 because Base_VobID was not set.
  EXPECT_EQ(q.page->PGC_List().Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 1, c2)->FCell_List,
            (std::vector<TVobCellrecord>{{0, 1}}));
  EXPECT_EQ(q.page->PGC_List().Get_Link_PGC(MNUP_OUTRO, PGCA_LINKPGC, 1, c2)->FCell_List,
            (std::vector<TVobCellrecord>{{0, 2}}));
  // Without an owning page there are no parts to link to, so callers must expect a null pointer.
  TInternal_PGCS orphan(nullptr);
  EXPECT_EQ(orphan.Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 1, c2), nullptr);

  struct Count {
    EMenuPart part;
    EPGCAction action;
    int commands;
  };
  // The command count depends on part and action together: PGCA_LINKTITLE needs 6 commands with no
  // part or in the outro, but 3 in the main part.
  for (const Count& c : {Count{MNUP_NONE, PGCA_JUMPTOROOT, 1}, Count{MNUP_NONE, PGCA_JUMPTOTITLEMENU, 2},
                         Count{MNUP_NONE, PGCA_LINKTITLE, 6}, Count{MNUP_NONE, PGCA_LOOP_PLAY_ALL, 5},
                         Count{MNUP_MAIN, PGCA_LINKTITLE, 3}, Count{MNUP_OUTRO, PGCA_LINKTITLE, 6},
                         Count{MNUP_OUTRO, PGCA_PLAYALL, 1}}) {
    TInternal_PGC pgc;
    pgc.Menu_Part = c.part;
    pgc.Action = c.action;
    EXPECT_EQ(pgc.Command_count(), c.commands) << c.part << " " << c.action;
  }
}

TEST(MenuModel, PagesOfAKindAndLanguagePruning) {
  TMenu_Template t;
  for (EMenuStyle s : {MNUS_ROOT, MNUS_CHAPTER, MNUS_CHAPTER}) t.pages().Add()->style = s;
  t.pages().Items(2)->kind_index = 1;
  // The result is a position counted from 1, with 0 for not found. The third page has kind_index
  // 1, hence 3.
  EXPECT_EQ(t.pages().IndexOfPage(MNUS_CHAPTER, 1), 3);
  EXPECT_EQ(t.pages().IndexOfPage(MNUS_CHAPTER, 2), 0);
  // Next and previous stay within one style, so the root page has no next page although chapter
  // pages follow it.
  EXPECT_EQ(t.pages().Items(1)->next_page(), t.pages().Items(2));
  EXPECT_EQ(t.pages().Items(2)->prev_page(), t.pages().Items(1));
  EXPECT_EQ(t.pages().Items(0)->next_page(), nullptr);

  struct Case {
    std::vector<int32_t> locales;
    int32_t select;
    std::vector<int32_t> kept;
  };
  // An exact locale beats the neutral 0 in either order, and 0 is kept when the wanted locale is
  // absent. Selecting does not remove duplicates: with {0, 0} both entries stay. Graphics and
  // buttons are pruned by the same rule.
  for (const Case& c : {Case{{0x0409, 0}, 0x040C, {0}}, Case{{0x0409, 0}, 0x0409, {0x0409}},
                        Case{{0, 0x0409}, 0x0409, {0x0409}}, Case{{0, 0x0409}, 0x040C, {0}},
                        Case{{0x0407, 0x0409, 0x040C}, 0x040C, {0x040C}}, Case{{0, 0}, 0x0409, {0, 0}}}) {
    TPage p;
    for (int32_t l : c.locales) {
      TMenu_Graphic* g = p.block->Gfx().Add();
      g->SetLocale(l);
      g->SetLocation(ML_PAGE_TITLE);
      TMenu_Button* b = p.page->buttons().Add();
      b->SetLocale(l);
    }
    TMenu_Graphic* other = p.block->Gfx().Add();  // not equivalent: always kept
    other->SetLocale(0x0407);
    other->SetLocation(ML_PLAY);
    p.page->Select_with_locale(c.select);
    std::vector<int32_t> kept, keptButtons;
    // The loop stops one short because the last graphic is the one at ML_PLAY, which is checked by
    // its pointer below.
    for (int i = 0; i + 1 < p.block->Gfx().Count(); ++i) kept.push_back(p.block->Gfx().Items(i)->Locale());
    for (int i = 0; i < p.page->buttons().Count(); ++i) keptButtons.push_back(p.page->buttons().Items(i)->Locale());
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(keptButtons, c.kept);
    EXPECT_EQ(p.block->Gfx().Items(p.block->Gfx().Count() - 1), other);
  }

  TPage r;
  for (const char* v : {"C:/Pics/Menu.PNG", "c:/pics/other.png", "x/MENU.png"}) r.block->Gfx().Add()->Setvalue(v);
  // Only the file name is compared, without regard to case, so "C:/Pics/Menu.PNG" and "x/MENU.png"
  // both go whatever their folders.
  r.page->RemoveGfxWithfile(QStringLiteral("Menu.png"));
  ASSERT_EQ(r.block->Gfx().Count(), 1);
  EXPECT_EQ(r.block->Gfx().Items(0)->value(), "c:/pics/other.png");

  TMenu_Scene flat;
  EXPECT_FALSE(flat.Setstt_render_width(720));  // a page without width has no scale
  flat.Width = 360;
  EXPECT_TRUE(flat.Setstt_render_width(720));
  // The scale is render width over page width, 720 / 360 = 2, and is kept on the button list.
  EXPECT_FLOAT_EQ(flat.buttons().x_scale, 2.0f);
}

TEST(MenuModel, GraphicsAndBlocksGeometry) {
  TPage p;
  TMenu_Graphic* g = p.block->Gfx().Add();
  EXPECT_FALSE(g->bounds_defined());
  g->SetRelative_BoundRect({-10, 0, 50, 40});
  // A rectangle set relative to the block does not count as bounds of the graphic's own; SetLeft
  // below does.
  EXPECT_FALSE(g->bounds_defined());
  p.block->SetBounds(100, 100, 10, 10);
  // Rectangles hold left, top, right and bottom, while SetBounds takes a width and a height. The
  // left edge follows the block: 100 - 10 = 90.
  EXPECT_EQ(g->BoundRect(), (TMenuRect{90, 100, 150, 140}));
  p.block->SetBoundsToGraphicsUnion();
  EXPECT_EQ(p.block->BoundRect(), (TMenuRect{90, 100, 150, 140}));
  // The block moved to 90, so the graphic's relative left became 0 and its place on the page
  // stayed the same.
  EXPECT_EQ(g->Relative_BoundRect(), (TMenuRect{0, 0, 60, 40}));
  g->SetLeft(3);
  EXPECT_TRUE(g->bounds_defined());

  TMenu_Block wide;
  wide.SetBounds(0, 0, 101, 10);
  // Half of 101 is rounded down to 50.
  EXPECT_EQ(wide.Center().X, 50);

  for (EGraphicType type : {GT_TEXT, GT_BITMAP, GT_VIDEO, GT_AUDIO, GT_ALL}) {
    TMenu_Graphic x;
    x.Setgfx_type(type);
    x.Setvalue(QStringLiteral("file"));
    // The comparison relies on the order of the enum: the types up to GT_VIDEO are valid with a
    // value, GT_AUDIO and GT_ALL are not.
    EXPECT_EQ(x.Valid(), type <= GT_VIDEO) << type;
  }

  // ResizeToFit: graphics spanning 100 of a width of 200 halve the keyframe widths.
  TPage r;
  r.block->SetBounds(0, 0, 200, 100);
  TMenu_Graphic* a = r.block->Gfx().Add();
  a->SetBounds(20, 0, 100, 100);
  TScene_Item_Animation* k = r.block->Anim().Add();
  k->SetRect(0, 0, 200, 100);
  // This keyframe has no size of its own and takes the block's. Resizing must leave it so, or it
  // would stop following the block.
  TScene_Item_Animation* s = r.block->Anim().Add();
  r.block->ResizeToFit();
  EXPECT_EQ(r.block->BoundRect(), (TMenuRect{20, 0, 120, 100}));
  EXPECT_EQ(k->width(), 100);
  EXPECT_EQ(k->left(), 20);
  EXPECT_TRUE(s->static_width());
  EXPECT_EQ(a->BoundRect(), (TMenuRect{20, 0, 120, 100}));
  TMenu_Block emptyBlock;
  emptyBlock.SetBounds(1, 2, 3, 4);
  emptyBlock.Anim().Add()->SetRect(1, 2, 3, 4);
  // With no graphics there is nothing to fit to, so block and keyframe keep their bounds and do
  // not shrink to nothing.
  emptyBlock.ResizeToFit();
  EXPECT_EQ(emptyBlock.BoundRect(), (TMenuRect{1, 2, 4, 6}));
  EXPECT_EQ(emptyBlock.Anim().Items(0)->width(), 3);

  // The file decides between picture and video, as the picture loaders judge it.
  InitImageLoaders();
  QTemporaryDir dir;
  p.tmpl.SetPath(dir.path() + QLatin1Char('/'));
  QImage(4, 4, QImage::Format_RGB32).save(dir.filePath("still.png"));
  Touch(dir.filePath("clip.mpg"));
  TMenu_Graphic* still = p.block->Gfx().Add();
  // The type is set wrongly before the call, here and for the clip, so the right answer can only
  // come from the file.
  still->Setgfx_type(GT_VIDEO);
  still->Setvalue(QStringLiteral("still.png"));
  EXPECT_EQ(still->fix_gfx_type(), GT_BITMAP);
  still->Setvalue(QStringLiteral("clip.mpg"));
  still->Setgfx_type(GT_BITMAP);
  EXPECT_EQ(still->fix_gfx_type(), GT_VIDEO);
  still->Setvalue(QStringLiteral("missing.png"));
  EXPECT_EQ(still->fix_gfx_type(), GT_BITMAP);
  // Qt reads a PPM picture, but no loader of the suite takes one.
  QImage(4, 4, QImage::Format_RGB32).save(dir.filePath("still.ppm"));
  still->Setvalue(QStringLiteral("still.ppm"));
  EXPECT_EQ(still->fix_gfx_type(), GT_VIDEO);
  // Pairs with InitImageLoaders and must come after the last fix_gfx_type, which asks the loaders.
  // The checks in between use EXPECT, so a failed one does not skip this line.
  DoneImageLoaders();
}

TEST(MenuModel, ButtonNavigationAndNumbering) {
  TPage p;
  TMenu_Button* b1 = p.AddButton(1);
  TMenu_Button* b2 = p.AddButton(2);
  TMenu_Button* b3 = p.AddButton(3);
  // The vertical links form a ring over navv_index: down from 3 wraps to 1, and up from 1 wraps to
  // 3. The link_ methods give the target's number instead of its pointer.
  EXPECT_EQ(b3->btn_down(), b1);
  EXPECT_EQ(b1->btn_up(), b3);
  EXPECT_EQ(b2->btn_down(), b3);
  EXPECT_EQ(b3->link_down(), 1);
  EXPECT_EQ(b1->link_up(), 3);
  TMenu_Button single;
  // A button without neighbours links to itself, not to null.
  EXPECT_EQ(single.btn_left(), &single);
  EXPECT_EQ(single.btn_right(), &single);

  TPage n;
  TMenu_Button* kept = n.AddButton(0, 3);
  TMenu_Button* other = n.AddButton(0, 0);
  other->Setlocation(ML_BACK);
  TMenu_Button* chapter = n.AddButton(0, 0);
  chapter->Setlocation(ML_PLAY_CHAPTER);
  chapter->Setparam(7);
  // An index of 0 means not yet set. With false the existing 3 is kept and numbering goes on from
  // there: the chapter button gets 4 and the back button 5, although the back button was added
  // first.
  EXPECT_TRUE(n.page->buttons().Auto_Build_Links(false));
  EXPECT_EQ(kept->navh_index(), 3);
  EXPECT_EQ(chapter->navh_index(), 4);
  EXPECT_EQ(other->navh_index(), 5);
  // The key order over the roles, then the position of the others.
  TPage k;
  const std::pair<EMenuLocation, int32_t> roles[] = {{ML_BACK, 0},    {ML_SET_STT, 0},      {ML_RESET_STT, 9},
                                                     {ML_SET_AUD, 1}, {ML_PLAY_EPISODE, 0}, {ML_PLAY_CHAPTER, 200},
                                                     {ML_NEXT, 0}};
  for (auto [l, param] : roles) {
    TMenu_Button* b = k.AddButton(0);
    b->Setlocation(l);
    b->Setparam(param);
    // ML_NEXT is placed highest so that position alone puts it ahead of ML_BACK, the other button
    // without a rank by role.
    b->SetTop(l == ML_NEXT ? 10 : 500);
  }
  k.page->buttons().Auto_Build_Links(true);
  std::vector<int32_t> v;
  v.reserve(static_cast<size_t>(k.page->buttons().Count()));
  for (int i = 0; i < k.page->buttons().Count(); ++i) v.push_back(k.page->buttons().Items(i)->navv_index());
  // Listed in the order of roles above. The chapter button comes first even with parameter 200,
  // then episode, audio, ML_RESET_STT and ML_SET_STT. ML_NEXT at top 10 follows as 6 and ML_BACK
  // at 500 as 7.
  EXPECT_EQ(v, (std::vector<int32_t>{7, 5, 4, 3, 2, 1, 6}));
  TMenu_Buttons none(nullptr);
  EXPECT_FALSE(none.Auto_Build_Links(true));

  b1->SetDefault(true);
  // A page has one default button, so setting the second clears the first.
  b2->SetDefault(true);
  EXPECT_FALSE(b1->Default());
  EXPECT_TRUE(b2->Default());

  b1->SetBounds(10, 101, 51, 21);
  // Scaled positions and sizes are rounded down to even numbers: 101 gives 100, and 51 gives 50.
  EXPECT_EQ(b1->scaled_top(), 100);
  EXPECT_EQ(b1->scaled_width(), 50);
  EXPECT_FALSE(p.page->Setstt_render_height(576));  // no page height yet
  p.page->Height = 576;
  p.page->Width = 720;
  // The render sizes are set after Width and Height, since a scale cannot be worked out from a
  // page size of 0.
  p.page->Setstt_render_width(720);
  p.page->Setstt_render_height(576);
  b1->SetBounds(700, 560, 40, 40);
  // The right edge 700 + 40 = 740 is cut to the render width of 720. The bottom edge 600 is cut to
  // 574, two lines short of the height of 576.
  EXPECT_EQ(b1->Clipped_Right(), 720);
  EXPECT_EQ(b1->Clipped_Bottom(), 574);
  TMenu_Button loose;
  loose.SetBounds(0, 560, 10, 40);
  // A button without a page is clipped at the same 574.
  EXPECT_EQ(loose.Clipped_Bottom(), 574);
  TMenu_Button there;
  there.SetBounds(100, 100, 1, 1);
  TMenu_Button right;
  right.SetBounds(200, 120, 1, 1);
  // The second button lies 100 to the right and 20 lower, and still counts as right, not below.
  EXPECT_EQ(there.relative_position(right), SIRP_AT_MY_RIGHT);
  EXPECT_EQ(right.relative_position(there), SIRP_AT_MY_LEFT);
  right.SetBounds(100, 300, 1, 1);
  EXPECT_EQ(there.relative_position(right), SIRP_BELOW);
}

TEST(MenuModel, ColourTableFromSchemes) {
  TMenu_Buttons buttons(nullptr);
  TSub_Palette palette;
  std::array<uint8_t, 24> table{};
  // A filler other than zero shows that the table is really cleared when there are no schemes, and
  // not just left alone.
  table.fill(0xEE);
  EXPECT_FALSE(buttons.color_schemes().FillColorTable(table, palette));
  EXPECT_EQ(table, (std::array<uint8_t, 24>{}));
  TColor_Scheme* a = buttons.color_schemes().Add();
  a->selection = {0xFF000000u, 0xFFFFFFFFu, 0x7FFF0000u, 0x0000FF00u};
  a->action = {0xFF000000u, 0xFFFFFF00u, 0xFFFF0000u, 0x0000FF00u};
  TColor_Scheme* b = buttons.color_schemes().Add();
  b->selection = {0xFF101010u, 0xFF202020u, 0xFF303030u, 0xFF404040u};
  b->action = b->selection;
  // Two schemes fill the table, yet the result is false; it turns true below once a third is
  // added. The 24 bytes are three schemes of 8, each with 4 for selection and 4 for action.
  EXPECT_FALSE(buttons.color_schemes().FillColorTable(table, palette));
  // The expected bytes use the palette's own indexes, so the test does not depend on the order in
  // which colours enter it.
  const int black = palette.IndexOf(0xFF000000u), white = palette.IndexOf(0xFFFFFFFFu);
  const int red = palette.IndexOf(0x7FFF0000u), green = palette.IndexOf(0x0000FF00u);
  // Each byte packs two entries, the later one in the high half: byte 0 holds colours 3 and 2,
  // byte 1 holds 1 and 0. Bytes 2 and 3 hold the alphas in the same order, reduced to 0 to 15.
  EXPECT_EQ(table[0], green * 16 + red);
  EXPECT_EQ(table[1], white * 16 + black);
  EXPECT_EQ(table[2], 0 * 16 + 7);                                          // alpha 0x00 and 0x7F
  EXPECT_EQ(table[3], 15 * 16 + 15);                                        // alpha 0xFF
  for (int i = 0; i < 8; ++i) EXPECT_EQ(table[16 + i], table[8 + i]) << i;  // the second scheme again
  buttons.color_schemes().Add()->Assign(*a);
  EXPECT_TRUE(buttons.color_schemes().FillColorTable(table, palette));

  buttons.Setbackground(0x11223344u);
  // The palette entry has red and blue swapped while the top byte stays: 22 33 44 becomes 44 33
  // 22. The background is entry 0.
  EXPECT_EQ(buttons.RGBA_Palette()[0], 0x11443322u);
}

TEST(MenuModel, AlignGroupsRespreadPartialRows) {
  const auto row = [](EVisualItemAlignment align, const std::vector<int32_t>& params, int32_t modulo = 4) {
    // The page is built on the heap because TPage keeps pointers into itself, which would not
    // survive a move to another address.
    auto p = std::make_unique<TPage>();
    TAlign_Group* g = p->page->aligns().Add();
    g->Align = align;
    g->Modulo = modulo;
    g->SetBounds(100, 0, 400, 0);
    for (int32_t param : params) {
      TMenu_Button* b = p->page->buttons().Add();
      b->Setparam(param);
      b->Setalign_group(0);
      // Puts the centres at x = 50 * param + 10 and y = 82, the starting values for the checks
      // below.
      b->SetBounds(param * 50, 77, 20, 10);
    }
    return p;
  };
  const auto xs = [](const TPage& p) {
    std::vector<int32_t> v;
    v.reserve(static_cast<size_t>(p.page->buttons().Count()));
    for (int i = 0; i < p.page->buttons().Count(); ++i) v.push_back(p.page->buttons().Items(i)->Center().X);
    return v;
  };
  auto full = row(ALIGN_SPACE_EQUALLY, {0, 1, 2, 3});
  // Four buttons with Modulo 4 make a full row, so nothing is moved and the result is false.
  EXPECT_FALSE(full->page->Realign());
  EXPECT_EQ(xs(*full), (std::vector<int32_t>{10, 60, 110, 160}));
  auto spread = row(ALIGN_SPACE_EQUALLY, {0, 1, 2});
  EXPECT_TRUE(spread->page->Realign());
  // The group runs from 100 to 500 and the outer centres sit on its edges, so three buttons are
  // 400 / 2 = 200 apart.
  EXPECT_EQ(xs(*spread), (std::vector<int32_t>{100, 300, 500}));
  EXPECT_EQ(spread->page->buttons().Items(0)->Center().Y, 82);
  auto margin = row(ALIGN_SPACE_EQUALLY_WITH_MARGIN, {0, 1, 2});
  EXPECT_TRUE(margin->page->Realign());
  // Each button sits in the middle of a slot of 400 / 3 = 133.3, which puts the centres near
  // 166.7, 300 and 433.3. Whole-number rounding moves them by less than one or one.
  EXPECT_EQ(xs(*margin), (std::vector<int32_t>{166, 299, 433}));
  auto centre = row(ALIGN_CENTER, {0, 1});
  EXPECT_TRUE(centre->page->Realign());
  // The pair is centred on the group's middle, 300, and stays 50 apart: 275 and 325.
  EXPECT_EQ(xs(*centre), (std::vector<int32_t>{275, 325}));
  auto unset = row(ALIGN_TOPLEFT, {0, 1}, 0);  // a new group's Modulo
  EXPECT_FALSE(unset->page->Realign());
  // A group of blocks only is skipped.
  TPage blocks;
  blocks.page->aligns().Add()->Modulo = 4;
  blocks.page->aligns().Items(0)->SetBounds(0, 0, 400, 400);
  blocks.block->Setalign_group(0);
  blocks.block->SetBounds(5, 5, 10, 10);
  EXPECT_FALSE(blocks.page->Realign());
  EXPECT_EQ(blocks.block->Left(), 5);
  EXPECT_EQ(TMenu_Scene::Center_Rect({}), (TMenuRect{0, 0, 0, 0}));
}

TEST(MenuModel, KeyframesAndEffects) {
  TPage p;
  p.page->Width = 720;
  p.block->SetBounds(100, 50, 200, 100);
  p.block->SetAlpha(200);
  TScene_Item_Animation* k = p.block->Anim().Add();
  EXPECT_TRUE(k->static_alpha());
  // A keyframe that has not set its own alpha reads the block's, here 200.
  EXPECT_EQ(k->Alpha_R(), 200);
  k->Setleft(40);
  k->Setstatic_left(false);
  EXPECT_TRUE(k->static_left());
  p.block->Anim().Clear();

  p.block->Anim().BuildSpringZoomIn(MNUP_INTRO, 0, 1'200'000);
  ASSERT_EQ(p.block->Anim().Count(), 6);
  TScene_Item_Animation* first = p.block->Anim().Items(0);
  TScene_Item_Animation* last = p.block->Anim().Items(5);
  // The zoom starts as a point in the block's centre, 100 + 200 / 2 and 50 + 100 / 2, and ends on
  // the block's full rectangle.
  EXPECT_EQ((std::array{first->left(), first->top(), first->width(), first->height()}), (std::array{200, 100, 0, 0}));
  EXPECT_EQ((std::array{last->left(), last->top(), last->width(), last->height()}), (std::array{100, 50, 200, 100}));
  EXPECT_EQ(p.block->Anim().Items(1)->TimeStamp(), 400'000);
  EXPECT_EQ(last->TimeStamp(), 1'200'000);
  EXPECT_TRUE(last->static_alpha());
  p.block->Anim().Clear();
  p.block->Anim().BuildSpringZoomIn(MNUP_INTRO, 0, 1'000'000);
  // Times are built from whole-number steps, so a remainder is lost: 1,200,000 divides evenly, but
  // 1,000,000 ends 4 early.
  EXPECT_EQ(p.block->Anim().Items(5)->TimeStamp(), 999'996);

  p.block->Anim().Clear();
  p.block->Anim().BuildFade(MNUP_MAIN, 0, 500'000, true);
  EXPECT_EQ(p.block->Anim().Count(), 2);
  p.block->Anim().Clear();
  p.block->Anim().BuildFade(MNUP_MAIN, 500'000, 500'000, true);
  // A fade that starts after 0 gets an extra keyframe at time 0, ahead of the two for its start
  // and end. It ends at full alpha 255, not at the block's 200.
  ASSERT_EQ(p.block->Anim().Count(), 3);
  EXPECT_EQ(p.block->Anim().Items(0)->TimeStamp(), 0);
  EXPECT_EQ(p.block->Anim().Items(2)->alpha(), 255);
  EXPECT_EQ(p.block->Anim().Items(2)->width(), 200);

  p.block->Anim().Clear();
  p.block->Anim().BuildTranslation(MNUP_MAIN, 0, 1000, 3, true);
  // The block enters from just beyond the right edge, so the start is the page width of 720, and
  // it ends at its own left of 100.
  EXPECT_EQ(p.block->Anim().Items(0)->left(), 720);
  EXPECT_EQ(p.block->Anim().Items(1)->left(), 100);
  p.block->Anim().Clear();
  p.block->SetTop(300);
  p.block->Anim().FastMove(MNUP_MAIN, 1000, 10, 2);
  // The top moves by the given 10, from 300 to 310, and the keyframe comes 80,000 after the start
  // time of 1000.
  EXPECT_EQ(p.block->Anim().Items(1)->top(), 310);
  EXPECT_EQ(p.block->Anim().Items(1)->TimeStamp(), 81'000);
  // Moving the block's centre moves its keyframes along.
  p.block->SetCenter({p.block->Center().X + 5, p.block->Center().Y});
  EXPECT_EQ(p.block->Anim().Items(1)->left(), 105);

  p.page->Setdurations(1'000'000, 2'000'000, 0);
  TScene_Item_Animation* t = p.block->Anim().Add();
  t->SetTimeStamp(3'500'000);
  // Moves a time that runs past its part into the part it belongs to. Intro and main end at
  // 3,000,000, so 3,500,000 becomes 500,000 in the outro, and the absolute time does not change.
  t->Fix_TimeStamp();
  EXPECT_EQ(t->Origin(), MNUP_OUTRO);
  EXPECT_EQ(t->TimeStamp(), 500'000);
  EXPECT_EQ(t->TimeStamp_Absolute(), 3'500'000);

  TScene_Item_Animations track(nullptr);
  for (auto [o, ts] : {std::pair{MNUP_MAIN, 500'000}, {MNUP_INTRO, 0}, {MNUP_MAIN, 0}}) {
    TScene_Item_Animation* x = track.Add();
    x->SetOrigin(o);
    x->SetTimeStamp(ts);
  }
  // Sorts by part first and then by time, giving intro 0, main 0, main 500,000.
  track.SetSorted(true);
  EXPECT_EQ(track.Items(0)->Origin(), MNUP_INTRO);
  int index = -1;
  EXPECT_FALSE(track.Find(MNUP_MAIN, 250'000, index));
  // On a miss the index is where the keyframe would be inserted. It is 2 here and also for the hit
  // below, so callers must look at the returned bool.
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(track.Find(MNUP_MAIN, 500'000, index));
  EXPECT_EQ(index, 2);

  Taudio_source* music = p.page->audios().Add();
  music->mixes().BuildFade(MNUP_MAIN, 1'000'000, 2'000'000, true);
  // As with the alpha fade, a start after 0 adds a keyframe at time 0, which holds -20 dB until
  // the rise to 0 dB begins.
  ASSERT_EQ(music->mixes().Count(), 3);
  EXPECT_FLOAT_EQ(music->mixes().Items(0)->Gain_dB(), -20.0f);
  EXPECT_FLOAT_EQ(music->mixes().Items(2)->Gain_dB(), 0.0f);
  EXPECT_FLOAT_EQ(music->mixes().Items(2)->read_rate(), 1.0f);
  EXPECT_EQ(music->mixes().Owner_Scene(), p.page);
}

TEST(MenuModel, CustomizersAndTimeSlices) {
  TMenu_Customizers list(nullptr);
  TMenu_customizer* c = list.Add();
  EXPECT_EQ(c->cust_action(), SNAPACTION_NOCHANGES);
  c->Setvalue(QStringLiteral("pic.png"));
  // Setting a value turns the action to replace without a separate call.
  EXPECT_EQ(c->cust_action(), SNAPACTION_REPLACE);
  c->Setgfx_type(GT_BITMAP);
  c->Settext_value(QStringLiteral("caption"));
  EXPECT_EQ(c->value(), "pic.png");

  TMenu_Graphic fixed;
  fixed.Setvalue(QStringLiteral("template.png"));
  fixed.Setcustomizable(false);
  TMenu_customizer del;
  del.Setcust_action(SNAPACTION_DELETE);
  bool remove = false;
  // A delete is reported even for a graphic that is not customizable. Its value is left alone, and
  // taking it out is up to the caller, who reads the flag.
  fixed.map_snap(del, remove);
  EXPECT_TRUE(remove);
  EXPECT_EQ(fixed.value(), "template.png");
  TMenu_Graphic open;
  open.Setvalue(QStringLiteral("template.png"));
  open.Setcustomizable(true);
  TMenu_customizer empty;
  empty.Setvalue(QString());
  // A value explicitly set to empty clears a customizable graphic.
  open.map_snap(empty, remove);
  EXPECT_TRUE(remove);
  EXPECT_EQ(open.value(), QString());

  TMenu_customizer* text = list.Add();
  text->Setvalue(QStringLiteral("abcdefghijklmnopqrstuvwxy"));
  text->Setsrc_start_pts(10);
  // For a text customizer src_start_pts serves as the longest length allowed, so 25 letters are
  // cut to 10. The result counts the shortened texts; the picture's path is not one of them.
  EXPECT_EQ(list.Shorten_text(), 1);
  EXPECT_EQ(text->value(), "abcdefghij");
  list.OnShortenText = [](TMenu_Customizers&, const QString& original, QString& shortened, int length) {
    // A handler takes the place of the plain cut and must keep within the length itself: 9 letters
    // and the ellipsis make 10.
    shortened = original.left(length - 1) + QStringLiteral("…");
  };
  text->Setvalue(QStringLiteral("abcdefghijklmnopqrstuvwxy"));
  list.Shorten_text();
  EXPECT_EQ(text->value(), "abcdefghi…");

  TTime_Slices slices(nullptr);
  slices.Build_time_slices(1'000'000, 5'000'000, 3, 10'000'000);
  ASSERT_EQ(slices.Count(), 3);
  // The last argument is the distance from start to start, not the gap between slices: 1,000,000 +
  // 2 * 10,000,000 = 21,000,000.
  EXPECT_EQ(slices.Items(2)->start_pts, 21'000'000);
  EXPECT_EQ(slices.Items(2)->end_pts, 26'000'000);
  EXPECT_TRUE(slices.In_Time_Slice(11'000'000));
  // The second slice runs from 11,000,000 to 16,000,000; its start belongs to it, its end does
  // not.
  EXPECT_FALSE(slices.In_Time_Slice(16'000'000));
  TTime_Slices two(nullptr);
  two.Build_time_slices(0, 5'000'000, 1, 0);
  two.Add()->end_pts = 3'000'000;
  int64_t offset = 22'000'000, loops = 0;
  // One round lasts 5,000,000 + 3,000,000. From 22,000,000 two rounds take 16,000,000, and the
  // remaining 6,000,000 is 1,000,000 into the second slice. The offset is overwritten with that
  // rest, so it is set again before the next call.
  EXPECT_EQ(two.find_offset(offset, loops), two.Items(1));
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(offset, 1'000'000);
  offset = 17'000'000;
  EXPECT_EQ(two.find_offset(offset, loops), two.Items(0));
  EXPECT_EQ(offset, 1'000'000);

  TMenu_Customizers same(nullptr);
  for (int i = 0; i < 3; ++i) same.Add()->Setvalue(QStringLiteral("x"));
  // Equal customizers are reduced to one, and the result is the number removed.
  EXPECT_EQ(same.Cleanup(), 2);
  EXPECT_EQ(same.Count(), 1);
}

TEST(MenuModel, CustomizerListsFromPagesAndEarlierChoices) {
  TPage p;
  p.page->style = MNUS_ROOT;
  p.page->Setdurations(1'000'000, 4'000'000, 0);
  TMenu_Graphic* title = p.block->Gfx().Add();
  title->SetLocation(ML_PAGE_TITLE);
  title->Setvalue(QStringLiteral("Title"));
  title->Setcustomizable(true);
  TMenu_Graphic* chapter = p.block->Gfx().Add();  // served per chapter, not listed
  chapter->SetLocation(ML_PLAY_CHAPTER);
  TMenu_Graphic* fixed = p.block->Gfx().Add();
  fixed->Setvalue(QStringLiteral("logo.png"));
  fixed->Setgfx_type(GT_BITMAP);
  Taudio_source* music = p.page->audios().Add();
  music->Setvalue(QStringLiteral("music.mp2"));
  music->Setcustomizable(true);
  music->Setsrc_start_pts(2'000'000);
  TMenu_Customizers list(nullptr);
  // Two of the four are listed. The chapter graphic reads as customizable because its value is
  // empty, but its location keeps it out; the logo has a value and was not marked customizable.
  EXPECT_EQ(p.page->build_customizations(list), 2);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->original_type(), GT_TEXT);
  EXPECT_EQ(list.Items(0)->menu_style(), MNUS_ROOT);
  // The title covers the whole page, intro 1,000,000 plus main 4,000,000, while the music starts
  // at its own 2,000,000.
  EXPECT_EQ(list.Items(0)->time_slices().end_pts(), 5'000'000);
  EXPECT_EQ(list.Items(1)->Location(), ML_AUDIO_BULLET);
  EXPECT_EQ(list.Items(1)->original_type(), GT_AUDIO);
  EXPECT_EQ(list.Items(1)->time_slices().start_pts(), 2'000'000);
  EXPECT_EQ(list.nb_groups(), 2);

  // The user's text survives a rebuild; untouched customizers do not carry over.
  list.Items(0)->Setvalue(QStringLiteral("My title"));
  EXPECT_EQ(p.tmpl.pages().merge_global_customizations(list, MenuStyles({MNUS_ROOT})), 2);
  EXPECT_EQ(list.Items(0)->value(), "My title");
  EXPECT_EQ(list.Items(0)->cust_action(), SNAPACTION_REPLACE);
  EXPECT_EQ(list.Items(1)->cust_action(), SNAPACTION_NOCHANGES);
  // No page has this style, so nothing is added. The entries already in the list stay, and the
  // steps below go on using them.
  EXPECT_EQ(p.tmpl.pages().build_global_customizations(list, MenuStyles({MNUS_CHAPTER})), 0);

  // Applying the customizer replaces the template's title.
  bool remove = true;
  // The flag starts as true so that the call has to clear it itself.
  title->map_snap(*list.Items(0), remove);
  EXPECT_FALSE(remove);
  EXPECT_EQ(title->value(), "My title");

  list.Sort();
  EXPECT_EQ(list.Items(0)->original_type(), GT_TEXT);  // menu style + 256 x type
  TMenu_customizer* second = list.Add();
  second->Assign(*list.Items(0));
  EXPECT_EQ(list.nb_groups(), 3);  // page titles are groups of their own
  // The copy just added is the one other page title in the list, hence 1.
  EXPECT_EQ(list.ApplyToAllMenus(*list.Items(0)), 1);

  // merge copies value, style, action and the chapter's caption, in that order.
  TMenu_Customizers mine(nullptr, [](TCollection& c) { return std::make_unique<TChapter_customizer>(&c); });
  TMenu_Customizers earlier(nullptr, [](TCollection& c) { return std::make_unique<TChapter_customizer>(&c); });
  // The maker passed to the list makes Add create chapter customizers; the cast is valid only
  // because of that.
  auto* now = static_cast<TChapter_customizer*>(mine.Add());
  auto* before = static_cast<TChapter_customizer*>(earlier.Add());
  for (TChapter_customizer* c : {now, before}) {
    c->Setoriginal_type(GT_VIDEO);
    c->SetLocation(ML_PLAY_CHAPTER);
  }
  before->Setvalue(QStringLiteral("clip.mpg"));
  before->SetStyle(QStringLiteral("clip.idx"));
  before->Settext_value(QStringLiteral("The beach"));
  before->Settext_action(SNAPACTION_DELETE);
  // The actions are set after the values, because setting a value turns the action to replace and
  // would undo the delete.
  before->Setcust_action(SNAPACTION_DELETE);
  // Copying has the same constraint: with the action taken over before the value, the delete would
  // be lost.
  EXPECT_EQ(mine.merge(earlier), 1);
  EXPECT_EQ(now->value(), "clip.mpg");
  EXPECT_EQ(now->Style(), "clip.idx");
  EXPECT_EQ(now->cust_action(), SNAPACTION_DELETE);
  EXPECT_EQ(now->text_value(), "The beach");
  EXPECT_EQ(now->text_action(), SNAPACTION_DELETE);
}
