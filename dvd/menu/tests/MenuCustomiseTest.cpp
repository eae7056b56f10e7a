// The test template customised for a two-title project, and its pages rendered.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dvd/chapters/ChapterCollection.h"
#include "dvd/menu/MenuPageRenderer.h"
#include "dvd/menu/MenuTemplate.h"
#include "tests/support/RunTool.h"

namespace {

const QString kTemplateFile = QStringLiteral(FENWIX_MENU_TEMPLATE_DIR "/demo.hbt");
// One second in microseconds, the unit of chapter times.
constexpr int64_t kS = 1'000'000;

// The template's chapter page once per screenful of a title's chapters: each slot takes
// its chapter's picture and caption, slot_count without a chapter go, the row is re-spread,
// the arrow keys numbered and the page's program chains laid out.
void ChapterPages(const TMenu_Template& t, TChapter_collection& chapters, TMenu_Scenes& out, uint16_t& vob,
                  uint16_t& pgc, uint16_t title) {
  chapters.Apply_template(t);
  const TMenu_Scene* source = t.pages().get_page(MNUS_CHAPTER, 0);
  ASSERT_NE(source, nullptr);
  // The number of chapter buttons is both loop step and divisor, so the page needs at least one.
  // With the test template's four, five chapters give pages starting at 0 and 4.
  const int slot_count = source->buttons().CountButtonsAt(ML_PLAY_CHAPTER);
  for (int first = 0; first < chapters.Count(); first += slot_count) {
    TMenu_Scene* page = out.Add();
    page->Assign(*source);
    page->kind_index = first / slot_count;
    const auto chapter_of = [&](int32_t slot) -> Tchapter* { return chapters.Chapters(first + slot); };
    // Blocks are walked backwards so that deleting one leaves the indexes still to visit
    // unchanged.
    for (int b = page->blocks().Count() - 1; b >= 0; --b) {
      TMenu_Block* block = page->blocks().Items(b);
      bool drop = false;
      for (int g = block->Gfx().Count() - 1; g >= 0; --g) {
        TMenu_Graphic* gfx = block->Gfx().Items(g);
        if (gfx->Location() != ML_PLAY_CHAPTER) continue;
        // Here param is still the slot on the page. It becomes the index within the title below,
        // so the lookup has to come first: slot 0 of the second page turns into chapter 4.
        Tchapter* chapter = chapter_of(gfx->param());
        if (!chapter) {
          // One graphic without a chapter condemns its whole block, but the deletion waits until
          // the loop over the block's graphics is done.
          drop = true;
          continue;
        }
        bool remove = false;
        gfx->map_chapter(*chapter, remove);
        if (gfx->gfx_type() == GT_TEXT) gfx->Setvalue(chapter->final_text_label());
        gfx->Setparam(first + gfx->param());
      }
      if (drop) {
        page->blocks().Delete(b);
      } else if (block->align_group() >= 0) {
        block->Setparam(first + block->param());
      }
    }
    // Four slots and five chapters: 0 + 4 >= 5 is false, 4 + 4 >= 5 is true, so the second page is
    // the last.
    const bool last = first + slot_count >= chapters.Count();
    for (int i = page->buttons().Count() - 1; i >= 0; --i) {
      TMenu_Button* button = page->buttons().Items(i);
      if (button->location() == ML_PLAY_CHAPTER) {
        if (chapter_of(button->param()))
          button->Setparam(first + button->param());
        else
          page->buttons().Delete(i);
      } else if (button->location() == ML_NEXT && last) {
        // The last page has nothing to go on to, so the button goes together with the block that
        // holds its caption.
        page->buttons().Delete(i);
        TMenu_Graphic* label = nullptr;
        if (page->findgraphic(ML_NEXT, 0, GT_TEXT, label)) page->blocks().Delete(label->Owner_Block()->Index());
      }
    }
    page->Realign();
    // Links name buttons by their number in the list, so they are built after the deletions and
    // the re-spread.
    page->buttons().Auto_Build_Links(true);
    // The first page gets VOB 1. The caller's counter runs on over the pages of all titles it
    // passes it for.
    page->Base_VobID = ++vob;
    // Intro, main, outro is the order in which the chains take their numbers from pgc.
    page->PGC_List().Get_Link_PGC(MNUP_INTRO, PGCA_LINKPGC, 0, pgc);
    page->PGC_List().Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 0, pgc);
    page->PGC_List().Get_Link_PGC(MNUP_OUTRO, PGCA_LINKTITLE, title, pgc);
  }
}

// A button reduced to what customising changes. Links are button numbers counted from 1, not list
// indexes.
struct TButtonRow {
  EMenuLocation location;
  int32_t param;
  int32_t left;
  int up, down, left_link, right;
};

std::vector<TButtonRow> Rows(const TMenu_Scene& page) {
  std::vector<TButtonRow> rows;
  for (int i = 0; i < page.buttons().Count(); ++i) {
    const TMenu_Button& b = *page.buttons().Items(i);
    rows.push_back({b.location(), b.param(), b.Left(), b.link_up(), b.link_down(), b.link_left(), b.link_right()});
  }
  return rows;
}

bool operator==(const TButtonRow& a, const TButtonRow& b) {
  return a.location == b.location && a.param == b.param && a.left == b.left && a.up == b.up && a.down == b.down &&
         a.left_link == b.left_link && a.right == b.right;
}

// Lets a failed comparison print readable rows instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TButtonRow& r) {
  return os << EnumName(r.location).toStdString() << " " << r.param << " left " << r.left << " links " << r.up << "/"
            << r.down << "/" << r.left_link << "/" << r.right;
}

struct TPgcRow {
  EMenuPart part;
  uint16_t number;
  std::vector<TVobCellrecord> cells;
  uint8_t commands;
  bool operator==(const TPgcRow&) const = default;
};

std::vector<TPgcRow> Pgcs(const TMenu_Scene& page) {
  std::vector<TPgcRow> rows;
  for (int i = 0; i < page.PGC_List().Count(); ++i) {
    const TInternal_PGC& p = *page.PGC_List().Items(i);
    rows.push_back({p.Menu_Part, p.PGC_Number, p.FCell_List, p.Command_count()});
  }
  return rows;
}

}  // namespace

TEST(MenuCustomise, TwoTitlesWithChapters) {
  TMenu_Template t;
  t.file_name = kTemplateFile;
  ASSERT_TRUE(t.LoadFromFile(false)) << t.LastError().toStdString();
  TChapter_collection first(nullptr), second(nullptr);
  first.Add_Chapters(2, 10 * kS);   // 0, 10, 20 s
  second.Add_Chapters(4, 60 * kS);  // five chapters
  TMenu_Scenes pages(nullptr, [](TCollection& c) { return std::make_unique<TMenu_Scene>(&c); });
  // VOB numbers run on across both titles, while each title numbers its program chains from 1.
  uint16_t vob = 0, pgc1 = 1, pgc2 = 1;
  ChapterPages(t, first, pages, vob, pgc1, 1);
  ChapterPages(t, second, pages, vob, pgc2, 2);
  // Three chapters fit on one page of four slots; five need two pages.
  ASSERT_EQ(pages.Count(), 3);

  // The links form a ring in list order: up and left lead to the previous button, down and right
  // to the next. The first button's previous is 4, the back button, and the middle chapter sits at
  // 40 + 510 / 2 = 295.
  const std::vector<TButtonRow> three = {
      {ML_PLAY_CHAPTER, 0, 40, 4, 2, 4, 2},
      {ML_PLAY_CHAPTER, 1, 295, 1, 3, 1, 3},  // the row of three re-spread over the group
      {ML_PLAY_CHAPTER, 2, 550, 2, 4, 2, 4},
      {ML_BACK, 0, 40, 3, 1, 3, 1},
  };
  EXPECT_EQ(Rows(*pages.Items(0)), three);
  // With all four slots filled the step is 510 / 3 = 170. This page is not the last of its title,
  // so it keeps its next button.
  const std::vector<TButtonRow> four = {
      {ML_PLAY_CHAPTER, 0, 40, 6, 2, 6, 2},  {ML_PLAY_CHAPTER, 1, 210, 1, 3, 1, 3},
      {ML_PLAY_CHAPTER, 2, 380, 2, 4, 2, 4}, {ML_PLAY_CHAPTER, 3, 550, 3, 5, 3, 5},
      {ML_BACK, 0, 40, 4, 6, 4, 6},          {ML_NEXT, 0, 480, 5, 1, 5, 1},
  };
  EXPECT_EQ(Rows(*pages.Items(1)), four);
  const std::vector<TButtonRow> one = {
      {ML_PLAY_CHAPTER, 4, 40, 2, 2, 2, 2},  // a single slot is not moved
      {ML_BACK, 0, 40, 1, 1, 1, 1},
  };
  EXPECT_EQ(Rows(*pages.Items(2)), one);

  // All three parts have a duration, so the cells are 1, 2 and 3 and the intro plays on into cell
  // 2. The outro links to a title and therefore needs six commands.
  EXPECT_EQ(Pgcs(*pages.Items(0)),
            (std::vector<TPgcRow>{
                {MNUP_INTRO, 1, {{1, 1}, {1, 2}}, 3}, {MNUP_MAIN, 2, {{1, 2}}, 3}, {MNUP_OUTRO, 3, {{1, 3}}, 6}}));
  // The third page overall has VOB 3, but as the second page of its title its chains start at 4.
  EXPECT_EQ(Pgcs(*pages.Items(2)),
            (std::vector<TPgcRow>{
                {MNUP_INTRO, 4, {{3, 1}, {3, 2}}, 3}, {MNUP_MAIN, 5, {{3, 2}}, 3}, {MNUP_OUTRO, 6, {{3, 3}}, 6}}));
  // Each counter ends at the next free number: 1 + 3 for one page, 1 + 6 for two.
  EXPECT_EQ(pgc1, 4);
  EXPECT_EQ(pgc2, 7);

  // The captions name their chapters; the template's slot_count are filled.
  TMenu_Graphic* caption = nullptr;
  // The graphic is found by its index within the title, 4, and the caption counts from 1.
  ASSERT_TRUE(pages.Items(2)->findgraphic(ML_PLAY_CHAPTER, 4, GT_TEXT, caption));
  EXPECT_EQ(caption->value(), "Chapter #5");

  TMenuPageRenderer renderer;
  // When the variable is unset the pages are still rendered and checked, but no image is saved.
  const QString out = QString::fromLocal8Bit(qgetenv("FENWIX_MENU_RENDER_DIR"));
  for (int i = 0; i < pages.Count(); ++i) {
    TMenu_Scene& page = *pages.Items(i);
    TMenu_Scene* owned = t.pages().Add();  // the template's folder and styles serve the render
    owned->Assign(page);
    const QImage image = renderer.Render(*owned);
    ASSERT_FALSE(image.isNull());
    if (!out.isEmpty()) image.save(QDir(out).filePath(QStringLiteral("customised%1.png").arg(i)));
  }
}

TEST(MenuRender, EveryPageOfTheTestTemplateRenders) {
  TMenu_Template t;
  t.file_name = kTemplateFile;
  ASSERT_TRUE(t.LoadFromFile(false)) << t.LastError().toStdString();
  TMenuPageRenderer renderer;
  const QString out = QString::fromLocal8Bit(qgetenv("FENWIX_MENU_RENDER_DIR"));
  for (int i = 0; i < t.pages().Count(); ++i) {
    TMenu_Scene& page = *t.pages().Items(i);
    const QImage image = renderer.Render(page);
    ASSERT_FALSE(image.isNull()) << renderer.Error().toStdString();
    // The full PAL frame.
    EXPECT_EQ(image.size(), QSize(720, 576));
    // The background still covers the page.
    EXPECT_NE(image.pixel(5, 5), qRgb(0, 0, 0)) << page.name.toStdString();
    if (!out.isEmpty()) image.save(QDir(out).filePath(QStringLiteral("page%1-%2.png").arg(i).arg(page.name)));
  }
  // A page without a size must give a null image and an error text, not an empty picture.
  TMenu_Scene sizeless;
  EXPECT_TRUE(renderer.Render(sizeless).isNull());
  EXPECT_FALSE(renderer.Error().isEmpty());
}

namespace {

// The DVD command of a button of the authored chapter menus.
QString CommandOf(const TMenu_Button& b) {
  switch (b.location()) {
    // param counts chapters from 0 and the DVD command from 1, so param 4 jumps to chapter 5.
    case ML_PLAY_CHAPTER: return QStringLiteral("jump title 1 chapter %1;").arg(b.param() + 1);
    // Fixed menu numbers are enough because the test that uses them authors exactly two menu
    // pages: next leads to the second, back to the first.
    case ML_NEXT: return QStringLiteral("jump menu 2;");
    default: return QStringLiteral("jump menu 1;");
  }
}

struct TNavButton {
  int x0, x1, y0, y1, up, down, left, right;
  bool operator==(const TNavButton&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TNavButton& b) {
  return os << b.x0 << "-" << b.x1 << " x " << b.y0 << "-" << b.y1 << " links " << b.up << "/" << b.down << "/"
            << b.left << "/" << b.right;
}

// The coordinates are scaled to the page's render size, so that size has to be set before this is
// called.
std::vector<TNavButton> NavButtons(const TMenu_Scene& page) {
  std::vector<TNavButton> v;
  for (int i = 0; i < page.buttons().Count(); ++i) {
    const TMenu_Button& b = *page.buttons().Items(i);
    v.push_back({b.scaled_left(), b.Clipped_Right(), b.scaled_top(), b.Clipped_Bottom(), b.link_up(), b.link_down(),
                 b.link_left(), b.link_right()});
  }
  return v;
}

// The button tables of the menu VOB's navigation packs, in order, each once.
std::vector<std::vector<TNavButton>> PciButtons(const QByteArray& vob) {
  std::vector<std::vector<TNavButton>> tables;
  // A DVD VOB is a sequence of 2048-byte packs, and a trailing partial one is ignored.
  for (qsizetype off = 0; off + 2048 <= vob.size(); off += 2048) {
    const auto* p = reinterpret_cast<const uint8_t*>(vob.constData() + off);
    // A navigation pack has a private stream 2 packet (00 00 01 BF) at 0x26, after the pack and
    // system headers; substream 0 marks it as PCI.
    if (!(p[0x26] == 0 && p[0x27] == 0 && p[0x28] == 1 && p[0x29] == 0xBF && p[0x2C] == 0)) continue;
    const uint8_t* pci = p + 0x2D;
    // The highlight information starts at 0x60 within the PCI data, and its byte 17 holds the
    // number of buttons.
    const int count = pci[0x60 + 17];
    std::vector<TNavButton> table;
    for (int i = 0; i < count; ++i) {
      // The entries of 18 bytes each follow 22 bytes of general information and 24 bytes of colour
      // tables.
      const uint8_t* e = pci + 0x60 + 22 + 24 + 18 * i;
      // Coordinates have ten bits spread over two bytes. For x0 = 40 the low six bits of the first
      // byte are 2 and the high four of the second are 8: 2 << 4 | 8 = 40.
      table.push_back({(e[0] & 0x3F) << 4 | e[1] >> 4, (e[1] & 3) << 8 | e[2], (e[3] & 0x3F) << 4 | e[4] >> 4,
                       (e[4] & 3) << 8 | e[5], e[6] & 0x3F, e[7] & 0x3F, e[8] & 0x3F, e[9] & 0x3F});
    }
    // The pack recurs throughout a menu with the same table, so a repeat of the previous one is
    // skipped. A table that returns after a different one is kept again.
    if (!table.empty() && (tables.empty() || tables.back() != table)) tables.push_back(table);
  }
  return tables;
}

}  // namespace

TEST(MenuCustomise, ChapterMenusThroughDvdauthor) {
  using fenwix::test::RunTool;
  using fenwix::test::ToolOptions;
  TMenu_Template t;
  t.file_name = kTemplateFile;
  ASSERT_TRUE(t.LoadFromFile(false)) << t.LastError().toStdString();
  TChapter_collection chapters(nullptr);
  // One second apart, the five chapters fall at 0 to 4 s and so fit the five-second title made
  // below.
  chapters.Add_Chapters(4, kS);  // five chapters: two menu pages
  TMenu_Scenes pages(nullptr, [](TCollection& c) { return std::make_unique<TMenu_Scene>(&c); });
  uint16_t vob = 0, pgc = 1;
  ChapterPages(t, chapters, pages, vob, pgc, 1);
  ASSERT_EQ(pages.Count(), 2);

  QTemporaryDir dir;
  const QString d = dir.path();
  const ToolOptions pal = ToolOptions().Folder(d.toStdString()).Env("VIDEO_FORMAT", "PAL").MergeErr();
  // One second of plain blue serves as the video of both menus; the subpictures laid over it carry
  // the buttons.
  auto r = RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=blue:s=720x576:r=25", "-t", "1",
                    "-target", "pal-dvd", "-an", "menu.mpg"},
                   pal);
  ASSERT_EQ(r.code, 0) << r.out;
  r = RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=s=720x576:r=25", "-t", "5", "-target",
               "pal-dvd", "-an", "title.mpg"},
              pal);
  ASSERT_EQ(r.code, 0) << r.out;

  QString menus;
  for (int m = 0; m < pages.Count(); ++m) {
    TMenu_Scene& page = *pages.Items(m);
    // The scaled and clipped coordinates used below, and again by NavButtons at the end, refer to
    // this size.
    page.Setstt_render_width(720);
    page.Setstt_render_height(576);
    QImage highlight(720, 576, QImage::Format_ARGB32);
    highlight.fill(Qt::transparent);
    QPainter painter(&highlight);
    painter.setPen(QPen(Qt::white, 2));
    QString spu = QStringLiteral(
                      "<subpictures><stream><spu start=\"00:00:00.00\" force=\"yes\" highlight=\"hl%1.png\" "
                      "select=\"hl%1.png\">\n")
                      .arg(m);
    QString buttons;
    for (int i = 0; i < page.buttons().Count(); ++i) {
      const TMenu_Button& b = *page.buttons().Items(i);
      // The inset of one pixel keeps the two-pixel outline inside the button's rectangle.
      painter.drawRect(b.scaled_left() + 1, b.scaled_top() + 1, b.Clipped_Right() - b.scaled_left() - 2,
                       b.Clipped_Bottom() - b.scaled_top() - 2);
      // Names count from 1 so that they match the link numbers: link 2 becomes b2.
      spu += QStringLiteral(
                 "<button name=\"b%1\" x0=\"%2\" y0=\"%3\" x1=\"%4\" y1=\"%5\" up=\"b%6\" down=\"b%7\" "
                 "left=\"b%8\" right=\"b%9\"/>\n")
                 .arg(i + 1)
                 .arg(b.scaled_left())
                 .arg(b.scaled_top())
                 .arg(b.Clipped_Right())
                 .arg(b.Clipped_Bottom())
                 .arg(b.link_up())
                 .arg(b.link_down())
                 .arg(b.link_left())
                 .arg(b.link_right());
      buttons += QStringLiteral("<button name=\"b%1\">%2</button>\n").arg(i + 1).arg(CommandOf(b));
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    ASSERT_TRUE(highlight.save(QDir(d).filePath(QStringLiteral("hl%1.png").arg(m))));
    spu += QStringLiteral("</spu></stream></subpictures>\n");
    QFile f(QDir(d).filePath(QStringLiteral("spu%1.xml").arg(m)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(spu.toUtf8());
    // Closing flushes the file, which spumux reads next.
    f.close();
    // spumux filters standard input to standard output, so a shell is needed for the redirections.
    r = RunTool({"sh", "-c", QStringLiteral("spumux -m dvd spu%1.xml < menu.mpg > menu%1.mpg").arg(m).toStdString()},
                pal);
    ASSERT_EQ(r.code, 0) << r.out;
    // The first page is marked as the root menu, and jumping back to cell 1 keeps a menu on
    // screen. The first arg call fills %1 and %2 together, so the button text is not searched for
    // place markers.
    menus += QStringLiteral("<pgc%1>%2<vob file=\"menu%3.mpg\"/><post>jump cell 1;</post></pgc>\n")
                 .arg(m == 0 ? QStringLiteral(" entry=\"root\"") : QString(), buttons)
                 .arg(m);
  }
  QFile xml(QDir(d).filePath(QStringLiteral("dvd.xml")));
  ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
  xml.write(QStringLiteral("<dvdauthor dest=\"out\"><vmgm/><titleset><menus>%1</menus><titles><pgc>"
                           "<vob file=\"title.mpg\" chapters=\"0,1,2,3,4\"/><post>call menu;</post></pgc></titles>"
                           "</titleset></dvdauthor>\n")
                .arg(menus)
                .toUtf8());
  xml.close();
  r = RunTool({"dvdauthor", "-x", "dvd.xml"}, pal);
  ASSERT_EQ(r.code, 0) << r.out;

  // The buttons' rectangles and arrow-key targets as the navigation packs carry them.
  QFile menuVob(QDir(d).filePath(QStringLiteral("out/VIDEO_TS/VTS_01_0.VOB")));
  ASSERT_TRUE(menuVob.open(QIODevice::ReadOnly));
  const auto tables = PciButtons(menuVob.readAll());
  // One table for each page: the two pages have different buttons, so neither is dropped as a
  // repeat.
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], NavButtons(*pages.Items(0)));
  EXPECT_EQ(tables[1], NavButtons(*pages.Items(1)));

  // The same menus and commands read back by dvdunauthor.
  QDir(d).mkdir(QStringLiteral("un"));
  // dvdunauthor writes into its working folder, hence a folder of its own. pal is const and keeps
  // its own folder for the lsdvd run below.
  r = RunTool({"dvdunauthor", "../out"}, pal.Folder(QDir(d).filePath(QStringLiteral("un")).toStdString()));
  ASSERT_EQ(r.code, 0) << r.out;
  QFile back(QDir(d).filePath(QStringLiteral("un/dvdauthor.xml")));
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(back.readAll());
  QStringList commands;
  // The lazy capture between the optional spaces takes the command without surrounding white
  // space.
  const QRegularExpression button(QStringLiteral("<button name=\"\\d+\">\\s*([^<]*?)\\s*</button>"));
  for (auto it = button.globalMatch(text); it.hasNext();) commands << it.next().captured(1);
  QStringList expected;
  for (int m = 0; m < pages.Count(); ++m)
    for (int i = 0; i < pages.Items(m)->buttons().Count(); ++i)  // a menu is a chain of the menu domain
      expected << CommandOf(*pages.Items(m)->buttons().Items(i))
                      .replace(QStringLiteral("jump menu"), QStringLiteral("jump pgc"));
  EXPECT_EQ(commands, expected) << commands.join(QLatin1Char('|')).toStdString();

  // lsdvd sees the title with its five chapters.
  r = RunTool({"lsdvd", "-x", "out"}, pal);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Chapters: 05"), std::string::npos) << r.out;
}
