// Drawing the block tree with Qt's text engine and a real font (DejaVu): index-colour
// drawing is never antialiased, true-colour drawing combines coverage in the font colour.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <set>

#include "subtitles/subtitle/PrivateFontCollection.h"
#include "subtitles/subtitle/SrtBloc.h"
#include "subtitles/subtitle/TextMetrics.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"

namespace {

TDrawContext DejaVuContext(QImage& frame) {
  TDrawContext c;
  InitDrawContext(c);
  c.ScaleX = c.ScaleY = 100;
  c.Font.Name = "DejaVu Sans";
  c.Font.Height = -32;
  // The context keeps a pointer to the caller's image, which must outlive every draw made with it.
  c.FrameBuffer = &frame;
  c.X = 4, c.Y = 4;
  return c;
}

std::unique_ptr<TSrtBloc> Tree(const QString& text) {
  auto root = std::make_unique<TSrtBloc>(text);
  // parse takes this string by reference; the tests here have no use for what it leaves there.
  QString rest;
  root->parse(rest);
  return root;
}

}  // namespace

TEST(SubtitleDrawing, IndexColourTextIsNotAntialiased) {
  QImage frame(400, 60, QImage::Format_ARGB32);
  frame.fill(0xFF000000u);
  TDrawContext c = DejaVuContext(frame);
  c.Bitmap32Mode = true;
  c.Font.Color = 0x000003;  // index 3 in the blue byte
  // Whatever colour a font tag names becomes index 2, so the red word can be told from the plain
  // text, which keeps index 3.
  c.OnGetColor = [](TColor32) -> uint32_t { return 0x000002; };
  auto root = Tree("Wag <font color=\"#FF0000\">red</font> <i>it</i>");
  root->ComputeSize(c);
  root->Draw(c);
  std::set<uint32_t> seen;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) seen.insert(frame.pixel(x, y));
  // Exact equality is the test for antialiasing: a blended edge would add a further value to the
  // set.
  EXPECT_EQ(seen, (std::set<uint32_t>{0xFF000000u, 0xFF000002u, 0xFF000003u}));
  // The pen moved by the measured widths, and they are the engine's own.
  int measured = 0;
  for (TSrtBloc* b : root->DocumentOrder()) measured += b->width();
  EXPECT_EQ(c.X, 4 + measured);
  // The tolerance is needed because this measures one plain run, while the tree adds up separate
  // pieces, one of them italic.
  EXPECT_NEAR(measured, TSrtBloc::MeasureWidth(c, "Wag red it"), 12);
  EXPECT_EQ(root->Items(0)->height(), 32);  // the record's pixel height on this path
  // DejaVu Sans has an ascent plus descent of about 1.164 em, so 32 pixels give roughly 37.
  EXPECT_NEAR(root->Items(0)->fullheight(), 37, 3);
}

TEST(SubtitleDrawing, TrueColourCombinesCoverageInTheFontColour) {
  QImage frame(200, 50, QImage::Format_ARGB32);
  // Starting from transparent black lets a pixel's alpha show the glyph coverage, and lets zero
  // mean untouched.
  frame.fill(0x00000000u);
  TDrawContext c = DejaVuContext(frame);
  c.Font.Color = 0x10C020;
  c.AntiAlias = 3;
  auto root = Tree("Hello");
  root->ComputeSize(c);
  root->Draw32(c);
  int covered = 0, partial = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const uint32_t p = frame.pixel(x, y);
      if (p == 0) continue;
      ++covered;
      // The colour must stay whole even at faint edges; coverage goes into alpha alone, so neither
      // mixing with the black background nor premultiplying may darken it.
      EXPECT_EQ(p & 0xFFFFFF, 0x10C020u);
      if (p >> 24 != 0xFF) ++partial;
    }
  EXPECT_GT(covered, 100);
  EXPECT_GT(partial, 0);  // antialiased edges
}

// The collection belongs to the process, not to the test: the first expectation holds only if
// nothing run earlier in the same process has called LoadPrivateFonts.
TEST(SubtitleDrawing, PrivateFontFilesRegisterOnceTheCollectionExists) {
  const QString file = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  TTypeSettingEntry style;
  EXPECT_FALSE(PrivateFontCollectionExists());
  style.Setfont_file(file);
  // The path is the same one that succeeds below, so the failure here comes from the absent
  // collection and not from the file.
  EXPECT_FALSE(style.Init_private_font());
  LoadPrivateFonts();
  EXPECT_TRUE(style.Init_private_font());
  // With the collection in place, a file that cannot be loaded still gives false.
  style.Setfont_file("/nonexistent/font.ttf");
  EXPECT_FALSE(style.Init_private_font());
  TFont font;
  font.Name = "DejaVu Sans Mono";
  font.SetSize(12);
  font.Style = fsBold | fsUnderline;
  const QFont q = CreateGdipFont(font);
  // SetSize counts in points, and the size must arrive in the QFont as points, not pixels.
  EXPECT_EQ(q.pointSize(), 12);
  EXPECT_TRUE(q.bold() && q.underline() && !q.italic());
}
