// The test template customised for a two-title project, and its pages rendered.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "authoring/chapters/ChapterCollection.h"
#include "authoring/menu/MenuPageRenderer.h"
#include "authoring/menu/MenuTemplate.h"
#include "dvd/titleset/Ifo.h"
#include "tests/support/RunTool.h"

namespace {

const QString kTemplateFile = QStringLiteral(FENWIX_MENU_TEMPLATE_DIR "/demo.hbt");
const QString kRenderDir = QStringLiteral(FENWIX_MENU_RENDER_DATA_DIR);
constexpr int64_t kS = 1'000'000;

// The fonts the template's styles name, kept beside the golden pictures, so that a render
// does not depend on the machine's fonts.
void LoadKeptFonts() {
  static const bool loaded = [] {
    bool all = true;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      all &= QFontDatabase::addApplicationFont(QDir(kRenderDir).filePath(QLatin1String(name))) >= 0;
    return all;
  }();
  ASSERT_TRUE(loaded) << "the fonts in " << kRenderDir.toStdString() << " do not load";
}

// The lowest peak signal-to-noise ratio of b against a over the red, green and blue of
// the pixels of any tile of kTile x kTile, and where that tile is: a button outline
// missing is a small part of the page, but most of a tile.
constexpr int kTile = 16;
struct TTilePsnr {
  double db = 99;
  QPoint at;
};
TTilePsnr WorstTilePsnr(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  TTilePsnr worst;
  for (int top = 0; top < x.height(); top += kTile)
    for (int left = 0; left < x.width(); left += kTile) {
      double se = 0;
      int samples = 0;
      for (int row = top; row < std::min(top + kTile, x.height()); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = left; col < std::min(left + kTile, x.width()); ++col, samples += 3)
          for (const int d :
               {qRed(p[col]) - qRed(q[col]), qGreen(p[col]) - qGreen(q[col]), qBlue(p[col]) - qBlue(q[col])})
            se += double(d) * d;
      }
      const double db = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * samples / se);
      if (db < worst.db) worst = {db, QPoint(left, top)};
    }
  return worst;
}

// Every sample of a tile two levels apart is still 42 dB; a missing button outline, a page
// drawn two pixels to the side or a caption's colour changed is below 30 dB.
constexpr double kGoldenPsnr = 36;

// The template's chapter page once per screenful of a title's chapters: each slot takes
// its chapter's picture and caption, slot_count without a chapter go, the row is re-spread,
// the arrow keys numbered and the page's program chains laid out.
void ChapterPages(const TMenu_Template& t, TChapter_collection& chapters, TMenu_Scenes& out, uint16_t& vob,
                  uint16_t& pgc, uint16_t title) {
  chapters.Apply_template(t);
  const TMenu_Scene* source = t.pages().get_page(MNUS_CHAPTER, 0);
  ASSERT_NE(source, nullptr);
  const int slot_count = source->buttons().CountButtonsAt(ML_PLAY_CHAPTER);
  for (int first = 0; first < chapters.Count(); first += slot_count) {
    TMenu_Scene* page = out.Add();
    page->Assign(*source);
    page->kind_index = first / slot_count;
    const auto chapter_of = [&](int32_t slot) -> Tchapter* { return chapters.Chapters(first + slot); };
    for (int b = page->blocks().Count() - 1; b >= 0; --b) {
      TMenu_Block* block = page->blocks().Items(b);
      bool drop = false;
      for (int g = block->Gfx().Count() - 1; g >= 0; --g) {
        TMenu_Graphic* gfx = block->Gfx().Items(g);
        if (gfx->Location() != ML_PLAY_CHAPTER) continue;
        Tchapter* chapter = chapter_of(gfx->param());
        if (!chapter) {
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
    const bool last = first + slot_count >= chapters.Count();
    for (int i = page->buttons().Count() - 1; i >= 0; --i) {
      TMenu_Button* button = page->buttons().Items(i);
      if (button->location() == ML_PLAY_CHAPTER) {
        if (chapter_of(button->param()))
          button->Setparam(first + button->param());
        else
          page->buttons().Delete(i);
      } else if (button->location() == ML_NEXT && last) {
        page->buttons().Delete(i);
        TMenu_Graphic* label = nullptr;
        if (page->findgraphic(ML_NEXT, 0, GT_TEXT, label)) page->blocks().Delete(label->Owner_Block()->Index());
      }
    }
    page->Realign();
    page->buttons().Auto_Build_Links(true);
    page->Base_VobID = ++vob;
    page->PGC_List().Get_Link_PGC(MNUP_INTRO, PGCA_LINKPGC, 0, pgc);
    page->PGC_List().Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 0, pgc);
    page->PGC_List().Get_Link_PGC(MNUP_OUTRO, PGCA_LINKTITLE, title, pgc);
  }
}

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
  uint16_t vob = 0, pgc1 = 1, pgc2 = 1;
  ChapterPages(t, first, pages, vob, pgc1, 1);
  ChapterPages(t, second, pages, vob, pgc2, 2);
  ASSERT_EQ(pages.Count(), 3);

  const std::vector<TButtonRow> three = {
      {ML_PLAY_CHAPTER, 0, 40, 4, 2, 4, 2},
      {ML_PLAY_CHAPTER, 1, 295, 1, 3, 1, 3},  // the row of three re-spread over the group
      {ML_PLAY_CHAPTER, 2, 550, 2, 4, 2, 4},
      {ML_BACK, 0, 40, 3, 1, 3, 1},
  };
  EXPECT_EQ(Rows(*pages.Items(0)), three);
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

  EXPECT_EQ(Pgcs(*pages.Items(0)),
            (std::vector<TPgcRow>{
                {MNUP_INTRO, 1, {{1, 1}, {1, 2}}, 3}, {MNUP_MAIN, 2, {{1, 2}}, 3}, {MNUP_OUTRO, 3, {{1, 3}}, 6}}));
  EXPECT_EQ(Pgcs(*pages.Items(2)),
            (std::vector<TPgcRow>{
                {MNUP_INTRO, 4, {{3, 1}, {3, 2}}, 3}, {MNUP_MAIN, 5, {{3, 2}}, 3}, {MNUP_OUTRO, 6, {{3, 3}}, 6}}));
  EXPECT_EQ(pgc1, 4);
  EXPECT_EQ(pgc2, 7);

  // The captions name their chapters; the template's slot_count are filled.
  TMenu_Graphic* caption = nullptr;
  ASSERT_TRUE(pages.Items(2)->findgraphic(ML_PLAY_CHAPTER, 4, GT_TEXT, caption));
  EXPECT_EQ(caption->value(), "Chapter #5");

  // Each page drawn as the golden picture shows it: FENWIX_MENU_RENDER_DIR=<folder> writes
  // the renders there to look at or to keep.
  ASSERT_NO_FATAL_FAILURE(LoadKeptFonts());
  TMenuPageRenderer renderer;
  const QString out = QString::fromLocal8Bit(qgetenv("FENWIX_MENU_RENDER_DIR"));
  for (int i = 0; i < pages.Count(); ++i) {
    TMenu_Scene& page = *pages.Items(i);
    TMenu_Scene* owned = t.pages().Add();  // the template's folder and styles serve the render
    owned->Assign(page);
    owned->render_width = 360;  // a preview at half size keeps the golden pictures small
    owned->render_height = 288;
    const QImage image = renderer.Render(*owned);
    const QString name = QStringLiteral("customised%1.png").arg(i);
    if (!out.isEmpty()) image.save(QDir(out).filePath(name));
    const QImage golden(QDir(kRenderDir).filePath(name));
    ASSERT_FALSE(golden.isNull()) << name.toStdString();
    ASSERT_EQ(image.size(), golden.size()) << name.toStdString();
    const TTilePsnr worst = WorstTilePsnr(golden, image);
    EXPECT_GE(worst.db, kGoldenPsnr) << name.toStdString() << " differs most in the tile at " << worst.at.x() << ","
                                     << worst.at.y();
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
    EXPECT_EQ(image.size(), QSize(720, 576));
    // The background still covers the page.
    EXPECT_NE(image.pixel(5, 5), qRgb(0, 0, 0)) << page.name.toStdString();
    if (!out.isEmpty()) image.save(QDir(out).filePath(QStringLiteral("page%1-%2.png").arg(i).arg(page.name)));
  }
  TMenu_Scene sizeless;
  EXPECT_TRUE(renderer.Render(sizeless).isNull());
  EXPECT_FALSE(renderer.Error().isEmpty());
}

namespace {

struct TNavButton {
  int x0, x1, y0, y1, up, down, left, right;
  bool operator==(const TNavButton&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TNavButton& b) {
  return os << b.x0 << "-" << b.x1 << " x " << b.y0 << "-" << b.y1 << " links " << b.up << "/" << b.down << "/"
            << b.left << "/" << b.right;
}

std::vector<TNavButton> NavButtons(const TMenu_Scene& page) {
  std::vector<TNavButton> v;
  for (int i = 0; i < page.buttons().Count(); ++i) {
    const TMenu_Button& b = *page.buttons().Items(i);
    v.push_back({b.scaled_left(), b.Clipped_Right(), b.scaled_top(), b.Clipped_Bottom(), b.link_up(), b.link_down(),
                 b.link_left(), b.link_right()});
  }
  return v;
}

constexpr qsizetype kSector = 2048;

// The PCI of a navigation pack at byte off, else null.
uint8_t* PciAt(QByteArray& vob, qsizetype off) {
  if (off < 0 || off + kSector > vob.size()) return nullptr;
  auto* p = reinterpret_cast<uint8_t*>(vob.data() + off);
  const bool nav = p[0x26] == 0 && p[0x27] == 0 && p[0x28] == 1 && p[0x29] == 0xBF && p[0x2C] == 0;
  return nav ? p + 0x2D : nullptr;
}

// Button entries of a PCI: 18 bytes each, after the highlight's general part and colour table.
int PciButtonCount(const uint8_t* pci) { return pci[0x60 + 17]; }
uint8_t* PciButton(uint8_t* pci, int i) { return pci + 0x60 + 22 + 24 + std::ptrdiff_t{18} * i; }

// The button tables of the menu VOB's navigation packs, in order, each once.
std::vector<std::vector<TNavButton>> PciButtons(QByteArray vob) {
  std::vector<std::vector<TNavButton>> tables;
  for (qsizetype off = 0; off + kSector <= vob.size(); off += kSector) {
    uint8_t* pci = PciAt(vob, off);
    if (!pci) continue;
    std::vector<TNavButton> table;
    for (int i = 0; i < PciButtonCount(pci); ++i) {
      const uint8_t* e = PciButton(pci, i);
      table.push_back({(e[0] & 0x3F) << 4 | e[1] >> 4, (e[1] & 3) << 8 | e[2], (e[3] & 0x3F) << 4 | e[4] >> 4,
                       (e[4] & 3) << 8 | e[5], e[6] & 0x3F, e[7] & 0x3F, e[8] & 0x3F, e[9] & 0x3F});
    }
    if (!table.empty() && (tables.empty() || tables.back() != table)) tables.push_back(table);
  }
  return tables;
}

struct TChainOfPage {
  const TMenu_Scene* page;
  const TInternal_PGC* chain;
};

// The chains of all pages of a domain in number order; their numbers run from 1.
std::vector<TChainOfPage> ChainsByNumber(const TMenu_Scenes& pages) {
  std::vector<TChainOfPage> v;
  for (int m = 0; m < pages.Count(); ++m)
    for (int i = 0; i < pages.Items(m)->PGC_List().Count(); ++i)
      v.push_back({pages.Items(m), pages.Items(m)->PGC_List().Items(i)});
  std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.chain->PGC_Number < b.chain->PGC_Number; });
  return v;
}

// The cell of a page that shows its buttons.
uint8_t MainCell(const TMenu_Scene& page) { return page.intro_duration() > 0 ? 2 : 1; }

// dvdauthor's menus for the chains: each cell from the page's part files (the main part
// muxed with the page's buttons), and placeholder commands as many as ours, to be
// replaced by ours once dvdauthor has laid the tables out.
QString MenusXml(const std::vector<TChainOfPage>& chains, const TMenuCommandContext& context, const QString& entry,
                 const QString& prefix) {
  QString xml;
  for (std::size_t k = 0; k < chains.size(); ++k) {
    const auto& [page, chain] = chains[k];
    const TPgcCommands ours = chain->Commands(context);
    const auto placeholders = [](std::size_t n) {
      QString s;
      for (std::size_t i = 0; i < n; ++i) s += QStringLiteral("g12 = %1;").arg(i);
      return s;
    };
    xml += QStringLiteral("<pgc%1>").arg(k == 0 ? QStringLiteral(" entry=\"%1\"").arg(entry) : QString());
    if (!ours.pre.empty()) xml += QStringLiteral("<pre>%1</pre>").arg(placeholders(ours.pre.size()));
    bool buttons = false;
    for (const TVobCellrecord& cell : chain->FCell_List) {
      const bool main = cell.cell == MainCell(*page);
      buttons |= main;
      xml += QStringLiteral("<vob file=\"%1\"/>")
                 .arg(main ? QStringLiteral("%1%2.mpg").arg(prefix).arg(page->Index()) : QStringLiteral("plain.mpg"));
    }
    for (int i = 0; buttons && i < page->buttons().Count(); ++i)
      xml += QStringLiteral("<button name=\"b%1\">jump menu 1;</button>").arg(i + 1);
    if (!ours.post.empty()) xml += QStringLiteral("<post>%1</post>").arg(placeholders(ours.post.size()));
    xml += QStringLiteral("</pgc>\n");
  }
  return xml;
}

// Our commands into the chains as dvdauthor laid them out, through the IFO's own tables,
// and each button's command into the navigation packs of every cell that shows it.
void PlaceCommands(const TMenu_Program_Chain_Table& table, const std::vector<TChainOfPage>& chains,
                   const TMenuCommandContext& context, QByteArray& vob) {
  // dvdauthor may add an entry chain of its own behind ours.
  ASSERT_GE(table.PGC_Tables_Count(), static_cast<int>(chains.size()));
  for (std::size_t k = 0; k < chains.size(); ++k) {
    TPGC_Table& t = *table.PGC_Table(static_cast<int>(k));
    const auto& [page, chain] = chains[k];
    const TPgcCommands ours = chain->Commands(context);
    ASSERT_EQ(t.NumberOfCells(), static_cast<int>(chain->FCell_List.size())) << "chain " << k + 1;
    ASSERT_NE(t.OffsetToCommand(), 0) << "chain " << k + 1;
    ASSERT_GE(t.CtNumberOfPreCommands() + t.CtNumberOfPostCommands() + t.CtNumberOfCellCommands(),
              static_cast<int>(ours.size()));
    t.SetCtNumberOfPreCommands(static_cast<int>(ours.pre.size()));
    t.SetCtNumberOfPostCommands(static_cast<int>(ours.post.size()));
    t.SetCtNumberOfCellCommands(static_cast<int>(ours.cell.size()));
    int i = 0;
    for (const auto* list : {&ours.pre, &ours.post, &ours.cell})
      for (const TVmCommand& c : *list) t.SetCommand(i++, c);
    for (int cell = 0; cell < t.NumberOfCells(); ++cell) {
      for (qsizetype s = t.GetCellFirstSector(cell); s <= qsizetype{t.GetCellLastSector(cell)}; ++s) {
        uint8_t* pci = PciAt(vob, s * kSector);
        for (int b = 0; pci && b < PciButtonCount(pci) && b < page->buttons().Count(); ++b) {
          const TVmCommand c = VmCommand::FromUInt64(page->buttons().Items(b)->Command);
          std::copy(c.begin(), c.end(), PciButton(pci, b) + 10);
        }
      }
    }
  }
}

// A chain as dvdunauthor reads it back: its commands in dvdauthor's language.
struct TReadChain {
  QString pre, post, buttons;
  int cells;
  bool operator==(const TReadChain&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TReadChain& c) {
  return os << "pre [" << c.pre.toStdString() << "] post [" << c.post.toStdString() << "] buttons ["
            << c.buttons.toStdString() << "] cells " << c.cells;
}

// The first count chains of the domain's menus.
std::vector<TReadChain> ReadMenus(QString xml, const QString& domain, std::size_t count) {
  xml.remove(QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
  const qsizetype from = xml.indexOf(QStringLiteral("<%1>").arg(domain));
  const qsizetype menus = xml.indexOf(QStringLiteral("<menus"), from);
  const QString part = xml.mid(menus, xml.indexOf(QStringLiteral("</menus>"), menus) - menus);
  const auto commands = [](const QString& block, const QString& tag) {
    QStringList out;
    const QRegularExpression re(QStringLiteral("<%1>(.*?)</%1>").arg(tag),
                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(block); it.hasNext();) out << it.next().captured(1).simplified();
    return out.join(QLatin1Char(' '));
  };
  std::vector<TReadChain> v;
  const QRegularExpression pgc(QStringLiteral("<pgc[^>]*>(.*?)</pgc>"), QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression button(QStringLiteral("<button name=\"\\d+\">(.*?)</button>"),
                                  QRegularExpression::DotMatchesEverythingOption);
  for (auto it = pgc.globalMatch(part); it.hasNext() && v.size() < count;) {
    const QString block = it.next().captured(1);
    QStringList buttons;
    for (auto b = button.globalMatch(block); b.hasNext();) buttons << b.next().captured(1).simplified();
    v.push_back({commands(block, QStringLiteral("pre")), commands(block, QStringLiteral("post")),
                 buttons.join(QLatin1Char(' ')), static_cast<int>(block.count(QStringLiteral("<cell ")))});
  }
  return v;
}

void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Muxes the page's buttons, as rectangles, into the still of its main part.
void MuxButtons(TMenu_Scene& page, const QString& dir, const QString& name) {
  using fenwix::test::RunTool;
  using fenwix::test::ToolOptions;
  page.Setstt_render_width(720);
  page.Setstt_render_height(576);
  QImage highlight(720, 576, QImage::Format_ARGB32);
  highlight.fill(Qt::transparent);
  QPainter painter(&highlight);
  painter.setPen(QPen(Qt::white, 2));
  QString spu = QStringLiteral(
                    "<subpictures><stream><spu start=\"00:00:00.00\" force=\"yes\" highlight=\"%1.png\" "
                    "select=\"%1.png\">\n")
                    .arg(name);
  for (int i = 0; i < page.buttons().Count(); ++i) {
    const TMenu_Button& b = *page.buttons().Items(i);
    painter.drawRect(b.scaled_left() + 1, b.scaled_top() + 1, b.Clipped_Right() - b.scaled_left() - 2,
                     b.Clipped_Bottom() - b.scaled_top() - 2);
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
  }
  painter.end();
  ASSERT_TRUE(highlight.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
  spu += QStringLiteral("</spu></stream></subpictures>\n");
  WriteFile(QDir(dir).filePath(name + QStringLiteral(".xml")), spu.toUtf8());
  const auto r =
      RunTool({"sh", "-c", QStringLiteral("spumux -m dvd %1.xml < plain.mpg > %1.mpg").arg(name).toStdString()},
              ToolOptions().Folder(dir.toStdString()).Env("VIDEO_FORMAT", "PAL").MergeErr());
  ASSERT_EQ(r.code, 0) << r.out;
}

}  // namespace

TEST(MenuCustomise, ChapterMenusThroughDvdauthor) {
  using fenwix::test::RunTool;
  using fenwix::test::ToolOptions;
  for (const char* tool : {"ffmpeg", "spumux", "dvdauthor", "dvdunauthor", "lsdvd"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
  TMenu_Template t;
  t.file_name = kTemplateFile;
  ASSERT_TRUE(t.LoadFromFile(false)) << t.LastError().toStdString();
  TChapter_collection chapters(nullptr);
  chapters.Add_Chapters(4, kS);  // five chapters: two menu pages
  const auto factory = [](TCollection& c) { return std::make_unique<TMenu_Scene>(&c); };
  TMenu_Scenes pages(nullptr, factory);
  uint16_t vob = 0, pgc = 1;
  ChapterPages(t, chapters, pages, vob, pgc, 1);
  ASSERT_EQ(pages.Count(), 2);
  // What the chapter pages' buttons do: a chapter, the next page, back to the disc's
  // title menu (the last page plays its outro first).
  for (int m = 0; m < pages.Count(); ++m) {
    TMenu_Scene& page = *pages.Items(m);
    for (int i = 0; i < page.buttons().Count(); ++i) {
      TMenu_Button& b = *page.buttons().Items(i);
      if (b.location() == ML_PLAY_CHAPTER) {
        page.Link_Button(b, PGCA_LINKCHAPTER, static_cast<uint16_t>(b.param() + 1), pgc);
      } else if (b.location() == ML_NEXT) {
        page.Link_Button(b, PGCA_LINKPGC, pages.Items(m + 1)->PGC_List().Get_PGC_Number(MNUP_MAIN), pgc);
      } else {
        if (m == pages.Count() - 1) b.Settx_type(TX_SCENE_OUTRO);
        page.Link_Button(b, PGCA_JUMPTOTITLEMENU, 1, pgc);
      }
    }
  }
  // The disc's title menu: a looping page whose buttons reach the title set's root menu,
  // the title, and the two play-all runs.
  TMenu_Scenes vmg(nullptr, factory);
  TMenu_Scene& title = *vmg.Add();
  title.Width = 720;
  title.Height = 576;
  title.Setdurations(0, kS, 0);
  uint16_t vmgPgc = 1;
  title.PGC_List().Get_Link_PGC(MNUP_MAIN, PGCA_LINKPGC, 0, vmgPgc);
  for (const EPGCAction action : {PGCA_JUMPTOROOT, PGCA_LINKTITLE, PGCA_PLAYALL, PGCA_LOOP_PLAY_ALL}) {
    TMenu_Button& b = *title.buttons().Add();
    b.SetBounds(100, 100 + 80 * title.buttons().Count(), 200, 60);
    title.Link_Button(b, action, 1, vmgPgc);
  }
  title.buttons().Auto_Build_Links(true);

  QTemporaryDir dir;
  const QString d = dir.path();
  const ToolOptions pal = ToolOptions().Folder(d.toStdString()).Env("VIDEO_FORMAT", "PAL").MergeErr();
  auto r = RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=blue:s=720x576:r=25", "-t", "1",
                    "-target", "pal-dvd", "-an", "plain.mpg"},
                   pal);
  ASSERT_EQ(r.code, 0) << r.out;
  r = RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=s=720x576:r=25", "-t", "5", "-target",
               "pal-dvd", "-an", "title.mpg"},
              pal);
  ASSERT_EQ(r.code, 0) << r.out;
  for (int m = 0; m < pages.Count(); ++m) MuxButtons(*pages.Items(m), d, QStringLiteral("chapters%1").arg(m));
  MuxButtons(title, d, QStringLiteral("title0"));

  const std::vector<TChainOfPage> vtsm = ChainsByNumber(pages), vmgm = ChainsByNumber(vmg);
  const TMenuCommandContext inVtsm{TMenuCommandContext::VTSM, 1}, inVmgm{TMenuCommandContext::VMGM, 1};
  WriteFile(
      QDir(d).filePath(QStringLiteral("dvd.xml")),
      QStringLiteral("<dvdauthor dest=\"out\"><vmgm><menus>%1</menus></vmgm><titleset><menus>%2</menus><titles>"
                     "<pgc><vob file=\"title.mpg\" chapters=\"0,1,2,3,4\"/></pgc></titles></titleset></dvdauthor>\n")
          .arg(MenusXml(vmgm, inVmgm, QStringLiteral("title"), QStringLiteral("title")),
               MenusXml(vtsm, inVtsm, QStringLiteral("root"), QStringLiteral("chapters")))
          .toUtf8());
  r = RunTool({"dvdauthor", "-x", "dvd.xml"}, pal);
  ASSERT_EQ(r.code, 0) << r.out;

  // The buttons' rectangles and arrow-key targets as the navigation packs carry them.
  const QString videoTs = QDir(d).filePath(QStringLiteral("out/VIDEO_TS/"));
  QByteArray menuVob = ReadFile(videoTs + QStringLiteral("VTS_01_0.VOB"));
  const auto tables = PciButtons(menuVob);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], NavButtons(*pages.Items(0)));
  EXPECT_EQ(tables[1], NavButtons(*pages.Items(1)));

  // Our commands replace dvdauthor's placeholders, in both information files and their copies.
  for (const bool inVmg : {true, false}) {
    const QString name = inVmg ? QStringLiteral("VIDEO_TS") : QStringLiteral("VTS_01_0");
    TIfo ifo;
    ifo.LoadFromFile(videoTs + name + QStringLiteral(".IFO"));
    ASSERT_TRUE(ifo.GoodIFO()) << name.toStdString();
    QByteArray vobBytes = ReadFile(videoTs + name + QStringLiteral(".VOB"));
    if (inVmg)
      PlaceCommands(ifo.VMGM_PGCI_UT_Table, vmgm, inVmgm, vobBytes);
    else
      PlaceCommands(ifo.VTSM_PGCI_UT_Table, vtsm, inVtsm, vobBytes);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(ifo.OutOfRange());
    ifo.SaveToFile(videoTs + name + QStringLiteral(".IFO"));
    ifo.SaveToFile(videoTs + name + QStringLiteral(".BUP"));
    WriteFile(videoTs + name + QStringLiteral(".VOB"), vobBytes);
  }

  // dvdunauthor reads the same menus, cells, buttons and commands back.
  QDir(d).mkdir(QStringLiteral("un"));
  r = RunTool({"dvdunauthor", "../out"}, pal.Folder(QDir(d).filePath(QStringLiteral("un")).toStdString()));
  ASSERT_EQ(r.code, 0) << r.out;
  const QString back = QString::fromUtf8(ReadFile(QDir(d).filePath(QStringLiteral("un/dvdauthor.xml"))));
  const QString highlight = QStringLiteral("g1 = 0; button = 1k;");
  const QString remember = QStringLiteral("g0 = button; ");
  const std::vector<TReadChain> titleMenu = {
      {highlight, QStringLiteral("jump cell 1;"), QStringLiteral("jump pgc 2; jump pgc 3; jump pgc 4; jump pgc 5;"), 1},
      {QStringLiteral("jump titleset 1 menu entry root;"), {}, {}, 0},
      {remember + QStringLiteral("g1 = 0; g2 = 1; g3 = 1; jump title 1; jump pgc 1;"), {}, {}, 0},
      {remember + QStringLiteral("g1 = 1; g2 = 1; g3 = 1; jump title 1;"), {}, {}, 0},
      {remember + QStringLiteral("g1 = 2; g2 = 1; g3 = 1; jump title 1;"), {}, {}, 0},
  };
  EXPECT_EQ(ReadMenus(back, QStringLiteral("vmgm"), titleMenu.size()), titleMenu);
  const QString first = QStringLiteral("jump pgc 7; jump pgc 8; jump pgc 9; jump pgc 10; jump pgc 11; jump pgc 12;");
  const QString second = QStringLiteral("jump pgc 13; jump pgc 15;");
  const QString toTitleMenu = QStringLiteral("g2 = 1; jump vmgm menu entry title;");
  const std::vector<TReadChain> chapterMenus = {
      // The intro runs into the loop; dvdauthor gives both its cells the page's buttons.
      {highlight, QStringLiteral("jump pgc 2;"), first + QLatin1Char(' ') + first, 2},
      {highlight, QStringLiteral("jump cell 1;"), first, 1},
      {{}, remember + QStringLiteral("g1 = 0; g2 = 2; g3 = 1; jump title 1; jump pgc 2;"), {}, 1},
      {highlight, QStringLiteral("jump pgc 5;"), second + QLatin1Char(' ') + second, 2},
      {highlight, QStringLiteral("jump cell 1;"), second, 1},
      {{}, remember + QStringLiteral("g1 = 0; g2 = 5; g3 = 1; jump title 1; jump pgc 5;"), {}, 1},
      {QStringLiteral("jump title 1 chapter 1;"), {}, {}, 0},
      {QStringLiteral("jump title 1 chapter 2;"), {}, {}, 0},
      {QStringLiteral("jump title 1 chapter 3;"), {}, {}, 0},
      {QStringLiteral("jump title 1 chapter 4;"), {}, {}, 0},
      {toTitleMenu, {}, {}, 0},
      {QStringLiteral("jump pgc 5;"), {}, {}, 0},  // the next page's loop
      {QStringLiteral("jump title 1 chapter 5;"), {}, {}, 0},
      {toTitleMenu, {}, {}, 0},
      {{}, QStringLiteral("jump pgc 14;"), {}, 1},  // the outro, then back to the title menu
  };
  EXPECT_EQ(ReadMenus(back, QStringLiteral("titleset"), chapterMenus.size()), chapterMenus);

  // lsdvd sees the title with its five chapters, and libdvdread finds nothing to complain of.
  r = RunTool({"lsdvd", "-x", "out"}, pal);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Chapters: 05"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("CHECK_VALUE"), std::string::npos) << r.out;
}
