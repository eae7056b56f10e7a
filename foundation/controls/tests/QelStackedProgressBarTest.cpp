#include "foundation/controls/QelStackedProgressBar.h"

#include <gtest/gtest.h>

namespace {

// Distinct pure colours so that every pixel says where it came from.
constexpr TQelColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

struct Bar {
  Bar(int w, int h) {
    bar.resize(w, h);
    bar.SetReflection(false);
    bar.SetBorderColor(QEL_COLOR_NONE);
    bar.SetBackgroundColor(kWhite);
    bar.SetBackgroundColorTo(kWhite);
    bar.SetOverloadColor(kBlack);
    bar.SetOverloadColorTo(kBlack);
  }
  void AddSection(std::int64_t length, TQelColor color) {
    auto& s = bar.Sections().Add();
    s.SetGradientColor(color);
    s.SetGradientColorTo(color);
    s.SetLength(length);
  }
  TQelStackedProgressBar bar;
};

QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y); }

}  // namespace

TEST(QelStackedProgressBar, SectionsTakeTheirShareAndTheBackgroundTheRest) {
  Bar b(200, 10);
  b.AddSection(30, kRed);
  b.AddSection(20, kGreen);
  const QImage img = b.bar.Render();
  for (int y : {0, 4, 9}) {
    EXPECT_EQ(Pixel(img, 0, y), qRgb(255, 0, 0));
    EXPECT_EQ(Pixel(img, 59, y), qRgb(255, 0, 0));
    EXPECT_EQ(Pixel(img, 60, y), qRgb(0, 255, 0));
    EXPECT_EQ(Pixel(img, 99, y), qRgb(0, 255, 0));
    EXPECT_EQ(Pixel(img, 100, y), qRgb(255, 255, 255));
    EXPECT_EQ(Pixel(img, 199, y), qRgb(255, 255, 255));
  }
}

TEST(QelStackedProgressBar, OverloadAndEmptyAndDegenerateMax) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> lengths;
    qint64 max;
    QRgb expected;
  };
  const Case cases[] = {
      {"sum equal to Max overloads", {60, 40}, 100, qRgb(0, 0, 0)},
      {"sum above Max overloads", {150}, 100, qRgb(0, 0, 0)},
      {"no sections: background, even with Max 0", {}, 0, qRgb(255, 255, 255)},
      {"Max 0 with a section overloads", {0}, 0, qRgb(0, 0, 0)},
      {"negative Max with a negative section below it: no division", {-5}, -1, qRgb(255, 255, 255)},
  };
  for (const auto& c : cases) {
    Bar b(50, 8);
    b.bar.SetMax(c.max);
    for (auto len : c.lengths) b.AddSection(len, kBlue);
    const QImage img = b.bar.Render();
    for (int x : {0, 25, 49}) EXPECT_EQ(Pixel(img, x, 3), c.expected) << c.what << " x=" << x;
  }
}

TEST(QelStackedProgressBar, GradientsRunDownTheUpperBandAndBackUpTheLower) {
  Bar b(10, 10);
  b.bar.SetOverloadColor(kWhite);
  b.bar.SetOverloadColorTo(kBlack);
  b.AddSection(100, kRed);
  const QImage img = b.bar.Render();
  // Upper band rows 0..4: OverloadColorTo at the top, OverloadColor at its bottom;
  // the lower band rows 5..9 back again.
  EXPECT_EQ(Pixel(img, 5, 0), qRgb(0, 0, 0));
  EXPECT_EQ(Pixel(img, 5, 4), qRgb(255, 255, 255));
  EXPECT_EQ(Pixel(img, 5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(Pixel(img, 5, 9), qRgb(0, 0, 0));
  EXPECT_GT(qRed(Pixel(img, 5, 2)), 0);
  EXPECT_LT(qRed(Pixel(img, 5, 2)), 255);
}

TEST(QelStackedProgressBar, ReflectionFadesBelowTheBar) {
  Bar b(20, 30);
  b.bar.SetReflection(true);
  b.bar.SetReflectionSize(4);
  b.bar.SetReflectionAxis(2);
  b.bar.SetReflectionOpacityStart(100);
  b.bar.SetReflectionOpacityEnd(0);
  // round((4 - i) / 4 * 100): 100, 75, 50, 25, then nothing.
  EXPECT_EQ(b.bar.ReflectionRowOpacity(0), 100);
  EXPECT_EQ(b.bar.ReflectionRowOpacity(1), 75);
  EXPECT_EQ(b.bar.ReflectionRowOpacity(2), 50);
  EXPECT_EQ(b.bar.ReflectionRowOpacity(3), 25);
  EXPECT_EQ(b.bar.ReflectionRowOpacity(4), 0);
  b.bar.SetReflectionOpacityStart(400);
  EXPECT_EQ(b.bar.ReflectionRowOpacity(0), 255);
  b.bar.SetReflectionOpacityStart(100);

  const QImage img = b.bar.Render();
  // The bar proper is 30 - (4 + 2) = 24 rows; the axis rows stay empty; the reflection
  // starts at row 26 with the bar's bottom row at alpha 100.
  EXPECT_EQ(qAlpha(Pixel(img, 10, 23)), 255);
  EXPECT_EQ(qAlpha(Pixel(img, 10, 24)), 0);
  EXPECT_EQ(qAlpha(Pixel(img, 10, 25)), 0);
  EXPECT_EQ(qAlpha(Pixel(img, 10, 26)), 100);
  EXPECT_EQ(qAlpha(Pixel(img, 10, 29)), 25);

  b.bar.SetReflection(false);
  EXPECT_EQ(qAlpha(b.bar.Render().pixel(10, 29)), 255) << "without reflection the bar takes the full height";
}

TEST(QelStackedProgressBar, BorderIsDrawnUnlessNone) {
  Bar b(20, 10);
  b.bar.SetBorderColor(kBlue);
  QImage img = b.bar.Render();
  for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 9}, {19, 9}, {10, 0}, {0, 5}})
    EXPECT_EQ(Pixel(img, x, y), qRgb(0, 0, 255)) << x << "," << y;
  EXPECT_EQ(Pixel(img, 10, 5), qRgb(255, 255, 255));
  b.bar.SetBorderColor(QEL_COLOR_NONE);
  img = b.bar.Render();
  EXPECT_EQ(Pixel(img, 0, 0), qRgb(255, 255, 255));
}

TEST(QelStackedProgressBar, NewSectionsGetDarkToLightRandomColours) {
  TQelStackedProgressBar bar;
  int changes = 0;
  bar.Sections().FOnItemChanged = [&] { ++changes; };
  for (int i = 0; i < 20; ++i) {
    const auto& s = bar.Sections().Add();
    EXPECT_EQ(s.Length(), 0);
    for (int shift : {0, 8, 16}) {
      EXPECT_LE((s.GradientColor() >> shift) & 0xFF, 127u);
      EXPECT_GE((s.GradientColorTo() >> shift) & 0xFF, 128u);
    }
  }
  bar.Sections().Items(3).SetLength(7);
  EXPECT_EQ(changes, 21);
  EXPECT_EQ(bar.Sections().Start(4), 7);
}
