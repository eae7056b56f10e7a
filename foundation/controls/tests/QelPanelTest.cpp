// The captioned panel's sizes, hit test, collapsing and styler.
#include <gtest/gtest.h>

#include <QImage>

#include "foundation/controls/QelPanel.h"
#include "foundation/controls/QelPanelStyler.h"

namespace {

TEST(TQelPanel, BorderSizeIsEvenAndCollapsingKeepsTheCaption) {
  TQelPanel panel;
  panel.SetBorderSize(5);
  EXPECT_EQ(panel.BorderSize(), 4);
  panel.SetBorderSize(2);
  panel.SetCaptionVisible(true);
  panel.resize(250, 150);
  int expands = 0;
  panel.OnExpand = [&expands](TQelPanel&) { ++expands; };
  panel.SetCollapsed(true);
  EXPECT_EQ(panel.height(), 20);
  panel.SetCollapsed(false);
  EXPECT_EQ(panel.height(), 150);
  EXPECT_EQ(expands, 2);
  EXPECT_EQ(panel.contentsRect().top(), 18);

  // A 12-point font raises a 16-pixel caption to 24; a smaller one leaves it.
  QFont big = panel.font();
  big.setPointSize(12);
  panel.SetCaptionFont(big);
  EXPECT_EQ(panel.Caption().Height, 24);
  big.setPointSize(6);
  panel.SetCaptionFont(big);
  EXPECT_EQ(panel.Caption().Height, 24);
}

TEST(TQelPanel, HitTest) {
  TQelPanel panel;
  panel.resize(200, 100);  // border 2: client 196 x 96 below no caption
  const int w = 196, h = 96;
  struct Case {
    const char* name;
    bool caption, canSize, canMove, up, left, right, down;
    QPoint p;
    TPanelHit hit;
  };
  const Case cases[] = {
      {"top border, resizable up", false, true, true, true, false, false, false, {50, -1}, phTop},
      {"top border, not resizable: moves", false, true, true, false, false, false, false, {50, -1}, phCaption},
      {"top border, fixed", false, false, false, true, false, false, false, {50, -1}, phClient},
      {"left border without SdLeft", false, true, true, false, false, false, false, {-1, 40}, phClient},
      {"left border", false, true, true, false, true, false, false, {-1, 40}, phLeft},
      {"right border", false, true, true, false, false, true, false, {w, 40}, phRight},
      {"bottom border", false, true, true, false, false, false, true, {50, h}, phBottom},
      {"bottom border, not resizable: moves", false, true, true, false, false, false, false, {50, h}, phCaption},
      {"inside", false, true, true, true, true, true, true, {50, 40}, phClient},
      {"caption moves", true, true, true, false, false, false, false, {50, -8}, phCaption},
      {"caption of a fixed panel", true, true, false, false, false, false, false, {50, -8}, phClient},
      {"above the caption", true, true, true, true, false, false, false, {50, -17}, phTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel.SetCaptionVisible(c.caption);
    panel.resize(200, 100 + (c.caption ? 16 : 0));
    panel.CanSize = c.canSize;
    panel.CanMove = c.canMove;
    panel.SizeableDirections = {c.up, c.down, c.left, c.right};
    EXPECT_EQ(panel.HitTest(c.p), c.hit);
  }
  panel.SetCaptionVisible(true);
  const QRect button = panel.ExpandButtonRect();
  ASSERT_FALSE(button.isEmpty());
  EXPECT_EQ(panel.HitTest(button.center()), phButton);
  panel.CanCollaps = false;
  EXPECT_TRUE(panel.ExpandButtonRect().isEmpty());
}

TEST(TQelPanel, StylerCopiesAllButBorderColourAndCaptionVisibility) {
  TQelPanelStyler styler;
  TQelBodySettings body;
  body.BorderSize = 7;
  body.BorderColor = Qt::red;
  body.CanMove = false;
  styler.SetBodySettings(body);
  TQelCaptionSettings caption;
  caption.Height = 30;
  caption.Visible = true;
  styler.SetCaptionSettings(caption);
  EXPECT_EQ(styler.BodySettings().BorderSize, 6);

  TQelPanel panel;
  panel.SetStyler(&styler);
  EXPECT_EQ(panel.BorderSize(), 6);
  EXPECT_FALSE(panel.CanMove);
  EXPECT_EQ(panel.Caption().Height, 30);
  EXPECT_FALSE(panel.Caption().Visible);
  EXPECT_NE(panel.BorderColor(), QColor(Qt::red));
  // Later changes reach the panel, the border colour among them.
  body.BorderColor = Qt::blue;
  body.BorderSize = 4;
  styler.SetBodySettings(body);
  EXPECT_EQ(panel.BorderSize(), 4);
  EXPECT_EQ(panel.BorderColor(), QColor(Qt::blue));
  panel.SetStyler(nullptr);
  EXPECT_EQ(panel.BackgroundType(), btSolid);
}

TEST(TQelPanel, PaintsItsFrameAndCaption) {
  TQelPanel panel;
  panel.SetCtl3D(false);
  panel.SetBorderColor(Qt::red);
  panel.SetCaptionVisible(true);
  panel.SetCaptionText("Files");
  panel.resize(120, 60);
  QImage image(panel.size(), QImage::Format_RGB32);
  panel.render(&image);
  EXPECT_EQ(image.pixelColor(0, 30), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(119, 59), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(60, 10), panel.Caption().ColorUnfocused);
}

}  // namespace
