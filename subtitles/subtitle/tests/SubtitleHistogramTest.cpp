// Colour histograms of bitmaps and bitmap-subtitle rectangles, and the dump painter.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "subtitles/subtitle/ColorHistogram.h"
#include "subtitles/subtitle/DrawAvSubtitle.h"
#include "subtitles/subtitle/RGBAColorHistogram.h"
#include "media/ff/AvSubtitle.h"

namespace {

// A rectangle over caller-owned pixels and palette.
TAVSubtitleRect Rect(int x, int y, int w, int h, uint8_t* pixels, TRGBA* palette, int nb_colors) {
  // Fields not set here stay zero. The record only borrows both arrays, so they must outlive it.
  TAVSubtitleRect r{};
  r.x = x, r.y = y, r.w = w, r.h = h;
  r.nb_colors = nb_colors;
  r.pict.data[0] = pixels;
  // The stride equals the width, so rows must be packed without padding.
  r.pict.linesize[0] = w;
  r.pict.data[1] = reinterpret_cast<uint8_t*>(palette);
  return r;
}

}  // namespace

TEST(ColorHistogram, CountsPixelsAndSortsByOccurrence) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(0xFF00FF00);
  image.setPixel(0, 0, 0xFFFF0000);
  image.setPixel(1, 0, 0x00000000);
  image.setPixel(2, 0, 0x00000000);
  TColor_Histogram h;
  h.Init(image);
  // Six pixels give one red, two transparent and three green, sorted with the rarest first.
  ASSERT_EQ(h.Count(), 3);
  EXPECT_EQ(h.Items(0).color, 0xFFFF0000u);
  EXPECT_EQ(h.Items(2).Occurence, 3);
}

TEST(RGBAColorHistogram, EntryStandsForIndexAndStrayIndexesReadNoPalette) {
  // Index 5 lies past the 2-colour palette: counted, with colour 0, never read.
  std::array<uint8_t, 6> pixels{0, 1, 1, 5, 1, 0};
  std::array<TRGBA, 2> palette{TRGBA{0, 0, 0, 0}, TRGBA{0xFF, 0xFF, 0xFF, 0xFF}};
  TAVSubtitleRect r = Rect(0, 0, 3, 2, pixels.data(), palette.data(), 2);
  TRGBA_Color_Histogram h;
  h.Init(r);
  ASSERT_EQ(h.Count(), 6);
  // Init also writes to the rectangle: the highest index found is 5, so nb_colors rises from 2 to
  // 6.
  EXPECT_EQ(r.nb_colors, 6);
  EXPECT_EQ(h.Items(1).count, 3);
  EXPECT_EQ(h.Items(1).value(), 0xFFFFFFFFu);
  EXPECT_EQ(h.Items(5).count, 1);
  EXPECT_EQ(h.Items(5).value(), 0u);
  // This sort puts the largest count first: index 1 with three pixels, then index 0 with two. From
  // here on, an entry's position no longer equals its palette index, which must be read from the
  // entry.
  h.Sort_By_Count();
  EXPECT_EQ(h.Items(0).index, 1);
  EXPECT_EQ(h.Items(1).index, 0);
}

TEST(RGBAColorHistogram, BrightnessOrderAndNearestIndex) {
  TRGBA_Color_Histogram h;
  for (uint32_t v : {0xFF000001u, 0x00000000u, 0x80000000u}) h.Add({ValueToRGBA(v), 0, 0});
  h.Sort_By_brigthness(true);
  EXPECT_EQ(h.Items(0).value(), 0x00000000u);
  // The order is not that of the unsigned values, where 0x80000000 would come before 0xFF000001.
  EXPECT_EQ(h.Items(1).value(), 0xFF000001u);
  EXPECT_EQ(h.Items(2).value(), 0x80000000u);
  EXPECT_EQ(h.NearestIndex(0x80000000u), 2);
  // Below an entry costs four times as much as above it.
  EXPECT_EQ(h.NearestIndex(0x7FFFFFFFu), 2);
  // The answer is a position in the sorted list: 0xFF000001 was added first but now stands at 1.
  EXPECT_EQ(h.NearestIndex(0xC0000000u), 1);
  // An empty histogram answers 0, so callers cannot take the result as proof of an entry.
  EXPECT_EQ(TRGBA_Color_Histogram{}.NearestIndex(5), 0);
}

TEST(DrawAvSubtitle, PaintsTheUnionWithTheFirstFourColours) {
  std::array<uint8_t, 4> a{1, 4, 2, 3};
  std::array<uint8_t, 1> b{1};
  std::array<TRGBA, 4> palette{TRGBA{0, 0, 0, 0}, TRGBA{0xFF, 0, 0, 0xFF}, TRGBA{0, 0xFF, 0, 0xFF},
                               TRGBA{0, 0, 0xFF, 0x80}};
  std::array<TAVSubtitleRect, 2> rects{Rect(10, 20, 2, 2, a.data(), palette.data(), 4),
                                       Rect(13, 24, 1, 1, b.data(), palette.data(), 2)};
  // The list points at the rectangles themselves, so the width changed at the end of the test is
  // seen through sub.
  std::array<TAVSubtitleRect*, 2> list{&rects[0], &rects[1]};
  TAVSubtitle sub{};
  sub.num_rects = 2;
  sub.rects = list.data();
  QImage bitmap;
  QRect bounds;
  ASSERT_TRUE(DrawAvSubtitleToBitmap(sub, bitmap, bounds));
  // The first rectangle covers x 10 to 11 and y 20 to 21, the second the single point (13, 24).
  // Their union spans x 10 to 13 and y 20 to 24, hence 4 by 5.
  EXPECT_EQ(bounds, QRect(10, 20, 4, 5));
  EXPECT_EQ(bitmap.pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(bitmap.pixel(1, 0), 0u);  // index 4 leaves the pixel
  EXPECT_EQ(bitmap.pixel(1, 1), 0x800000FFu);
  // Bitmap positions are relative to the union's corner: (13 - 10, 24 - 20) is (3, 4).
  EXPECT_EQ(bitmap.pixel(3, 4), 0xFFFF0000u);

  TAVSubtitle none{};
  EXPECT_TRUE(DrawAvSubtitleToBitmap(none, bitmap, bounds));
  // No rectangles counts as success but yields a null image, so a true result does not promise
  // pixels.
  EXPECT_TRUE(bitmap.isNull());
  rects[0].w = 0;
  // Leaving out the second rectangle makes the zero-width one the only input, and that is a
  // failure, unlike an empty list.
  sub.num_rects = 1;
  EXPECT_FALSE(DrawAvSubtitleToBitmap(sub, bitmap, bounds));
}
