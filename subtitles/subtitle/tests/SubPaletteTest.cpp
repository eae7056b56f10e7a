// The DVD sub-picture palette's loaders.

#include <gtest/gtest.h>

#include <vector>

#include "subtitles/subtitlefile/SubPalette.h"

namespace {

// 16 DVD colour-table entries (unused byte, Y, Cr, Cb), all the same.
std::vector<uint8_t> YuvTable(uint8_t y, uint8_t cr, uint8_t cb) {
  std::vector<uint8_t> table;
  // Luma of entry i sits at byte 4 * i + 1, Cr at 4 * i + 2 and Cb at 4 * i + 3; the tests patch
  // single entries through these offsets.
  for (int i = 0; i < 16; ++i) table.insert(table.end(), {0, y, cr, cb});
  return table;
}

}  // namespace

TEST(SubPalette, StudioRangeLumaAndChromaConvertToOpaqueColours) {
  struct Case {
    uint8_t y, cr, cb;
    TColor32 colour;
  };
  // Luma 16 is black and 235 white, so 126 gives (126 - 16) * 255 / 219 = 128, or 0x80. Cr 239 on
  // black gives red 1.596 * 111 = 177, or 0xB1, while green would go negative and is held at 0.
  for (Case c : {Case{16, 128, 128, 0xFF000000}, Case{235, 128, 128, 0xFFFFFFFF}, Case{126, 128, 128, 0xFF808080},
                 Case{16, 239, 128, 0xFFB10000}}) {
    TSub_Palette palette;
    auto table = YuvTable(c.y, c.cr, c.cb);
    table[4 * 5 + 1] = 126;  // one other entry, to see entries are taken one by one
    ASSERT_TRUE(palette.load_YUV32(table));
    EXPECT_EQ(palette.color_used(), 16);
    EXPECT_EQ(palette.GetColor(0), c.colour) << int{c.y} << " " << int{c.cr} << " " << int{c.cb};
    // Only alpha is compared, since entry 5 takes its chroma from the case and its colour differs
    // between them.
    EXPECT_EQ(palette.GetColor(5) >> 24, 0xFFu);
  }
}

// The palette starts black while each rejected table has white in entry 0. Both bad bytes come
// after that entry, so a loader that stored entries while still checking would leave white behind.
TEST(SubPalette, OutOfRangeOrShortTablesChangeNothing) {
  TSub_Palette palette;
  ASSERT_TRUE(palette.load_YUV32(YuvTable(16, 128, 128)));
  auto bad_luma = YuvTable(235, 128, 128);
  // Byte 61, the luma of the last entry, goes over the limit of 235.
  bad_luma[4 * 15 + 1] = 240;
  auto bad_chroma = YuvTable(235, 128, 128);
  // Byte 15, the Cb of entry 3, falls one below the minimum of 16.
  bad_chroma[4 * 3 + 3] = 15;
  auto short_table = YuvTable(235, 128, 128);
  short_table.pop_back();
  for (const auto& table : {bad_luma, bad_chroma, short_table}) {
    EXPECT_FALSE(palette.load_YUV32(table));
    EXPECT_EQ(palette.GetColor(0), 0xFF000000u);
  }
  palette.clear();
  EXPECT_TRUE(palette.empty());
  // A cleared palette answers 0, fully transparent, which differs from the opaque black loaded
  // before.
  EXPECT_EQ(palette.GetColor(0), 0u);
}

TEST(SubPalette, RgbaRecordsBecomeArgbEntries) {
  TRGBA records[16] = {};
  // The bytes run red, green, blue, alpha; the palette value moves alpha to the top, giving
  // 0x44112233.
  records[0] = {0x11, 0x22, 0x33, 0x44};
  records[15] = {0xFF, 0x00, 0x80, 0xFF};
  TSub_Palette palette;
  palette.load_RGBA(records);
  EXPECT_EQ(palette.color_used(), 16);
  EXPECT_EQ(palette.GetColor(0), 0x44112233u);
  EXPECT_EQ(palette.GetColor(15), 0xFFFF0080u);
  TSub_Palette copy;
  copy.Assign(palette);
  EXPECT_EQ(copy.GetColor(15), 0xFFFF0080u);
}

TEST(SubPalette, PushReusesAppendsThenAnswersTheNearest) {
  TSub_Palette palette;
  EXPECT_EQ(palette.push(0xFF102030), 0);
  EXPECT_EQ(palette.push(0x00102030), 0);  // alpha does not count
  EXPECT_EQ(palette.push(TRGBA{0xFF, 0, 0, 0xFF}), 1);
  EXPECT_EQ(palette.GetColor(1), 0xFFFF0000u);
  // All 16 entries are now taken, so the next push has no room to append.
  palette.Load_default_16_colors();
  // 0xFFF0F0F0 is new; white (index 1) is nearest; nothing changes.
  EXPECT_EQ(palette.push(0xFFF0F0F0), 1);
  EXPECT_EQ(palette.color_used(), 16);
  EXPECT_EQ(palette.IndexOf(0xFFF0F0F0), -1);
  EXPECT_EQ(palette.GetColor(1), 0xFFFFFFFFu);
  TSub_Palette none;
  // An empty palette also answers 0, so this index alone does not prove that an entry exists;
  // IndexOf reports a missing colour as -1.
  EXPECT_EQ(none.NearestIndex(0xFFFFFFFF), 0);
}

TEST(SubPalette, TextFormReadsLowestByteFirstWithAlphaZero) {
  TSub_Palette palette;
  // Index 16 is past the last entry and is ignored. The count becomes the highest index read plus
  // one, with the skipped entries 0 to 2 set to zero.
  palette.SetPalette_String("RGB[3]=10 20 30 RGB[16]=FF FF FF");
  EXPECT_EQ(palette.color_used(), 4);
  EXPECT_EQ(palette.GetColor(3), 0x00302010u);
  EXPECT_EQ(palette.GetColor(0), 0u);
  EXPECT_EQ(palette.Palette_String(), "RGB[0]=00 00 00 RGB[1]=00 00 00 RGB[2]=00 00 00 RGB[3]=10 20 30");
  // Single hex digits and the separators ; and : are accepted. The count falls from 4 to 2, so a
  // new string replaces the old entries instead of adding to them.
  palette.SetPalette_String("RGB[1]=a;b:c RGB[2]=FF");  // the second cannot be read whole
  EXPECT_EQ(palette.color_used(), 2);
  EXPECT_EQ(palette.GetColor(1), 0x000C0B0Au);

  TSub_Palette defaults, back;
  defaults.Load_default_16_colors();
  EXPECT_TRUE(defaults.Palette_String().startsWith("RGB[0]=00 00 00 RGB[1]=FF FF FF RGB[2]=7F 7F 7F"));
  back.SetPalette_String(defaults.Palette_String());
  EXPECT_EQ(back.color_used(), 16);
  // The text holds no alpha, so a round trip keeps only the low 24 bits.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.GetColor(i), defaults.GetColor(i) & 0x00FFFFFF) << i;
}
