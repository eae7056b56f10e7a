#include <gtest/gtest.h>

#include "dvd/titleset/IfoFieldEncodings.h"
#include "dvd/titleset/IfoVideoAttributes.h"
#include "dvd/titleset/PgcTable.h"

namespace {

TEST(IfoPartBcd, FrameRateBitsAndRoundTrip) {
  const struct {
    uint8_t frameByte;
    uint8_t fps;
  } rates[] = {{0x00, 30}, {0x40, 25}, {0x80, 30}, {0xC0, 30}};
  for (const auto& r : rates) {
    const uint8_t t[4] = {0x01, 0x02, 0x03, static_cast<uint8_t>(r.frameByte | 0x12)};
    uint8_t fps = 0;
    EXPECT_EQ(((1 * 60 + 2) * 60 + 3) * r.fps + 12u, BcdTimeToFrames(t, fps));
    EXPECT_EQ(r.fps, fps);
  }
  uint8_t t[4];
  FramesToBcdTime(t, 90000, 25);
  EXPECT_EQ(0x01, t[0]);
  EXPECT_EQ(0x00, t[1]);
  EXPECT_EQ(0x00, t[2]);
  EXPECT_EQ(0x40, t[3]);
  uint8_t fps = 0;
  EXPECT_EQ(90000u, BcdTimeToFrames(t, fps));
  EXPECT_EQ(25, fps);
  // 100 hours do not fit two BCD digits: the field keeps its largest time.
  FramesToBcdTime(t, 100 * 3600 * 30, 30);
  EXPECT_EQ(0x99, t[0]);
  EXPECT_EQ(0x59, t[1]);
  EXPECT_EQ(0x59, t[2]);
  EXPECT_EQ(0xC0 | 0x29, t[3]);
}

TEST(IfoPartFps, OnlyTwentyFiveOrThirty) {
  TIfoPart part;
  part.SetFps(25);
  try {
    part.SetFps(24);
    FAIL();
  } catch (const EQelError& e) {
    EXPECT_STREQ("Invalid Frame Per Second value 24 - Only 25 or 30 allowed", e.what());
  }
  EXPECT_EQ(25, part.Fps());
  part.SetFps(30);
  EXPECT_EQ(30, part.Fps());
}

TEST(IfoPartBinding, OffsetsAndOwnTables) {
  TIfoPart parent;
  ASSERT_TRUE(parent.ResizeTable(4096));
  parent.SetBE32(2048, 0x11223344);
  TIfoPart child(&parent);
  ASSERT_TRUE(child.SetTableAtOffset(2048));
  EXPECT_EQ(0x11223344u, child.GetBE32(0));
  EXPECT_FALSE(child.SetTableAtOffset(-2048));
  EXPECT_EQ(0x11223344u, child.GetBE32(0));

  // The child's view survives its parent's buffer moving.
  ASSERT_TRUE(parent.ResizeTable(1 << 20));
  EXPECT_EQ(0x11223344u, child.GetBE32(0));
  child.SetByte(0, 0x99);
  EXPECT_EQ(0x99, parent.GetByte(2048));

  ASSERT_TRUE(child.ResizeTable(100));
  EXPECT_TRUE(child.SelfAllocated());
  EXPECT_EQ(0u, child.GetBE32(0));  // a borrowed table's bytes are not copied
  EXPECT_TRUE(child.SetTableAtOffset(0));
  EXPECT_TRUE(child.Empty());
  EXPECT_EQ(100, child.TableSize());
}

TEST(IfoPartBinding, AccessOutsideTheBytesReadsZeroAndWritesNothing) {
  TIfoPart parent;
  parent.ResizeTable(2048);
  TIfoPart child(&parent);
  child.SetTableAtOffset(2040);
  EXPECT_FALSE(parent.OutOfRange());
  child.SetBE32(4, 0xAABBCCDD);
  EXPECT_EQ(0xAABBCCDDu, child.GetBE32(4));
  EXPECT_FALSE(parent.OutOfRange());
  child.SetBE32(6, 0x01020304);  // crosses the end
  EXPECT_EQ(0u, child.GetBE32(6));
  EXPECT_EQ(0u, child.GetBE32(-1));
  EXPECT_EQ(0, child.GetByte(1LL << 40));
  EXPECT_EQ(0xAABBCCDDu, child.GetBE32(4));
  EXPECT_TRUE(parent.OutOfRange());
  TIfoPart empty;
  EXPECT_EQ(0u, empty.GetBE32(0));
}

TEST(IfoPartText, LanguageCodes) {
  TIfoPart part;
  part.ResizeTable(4);
  part.SetLanguageCode(0, QStringLiteral("EN"));
  EXPECT_EQ(0x65, part.GetByte(0));
  EXPECT_EQ(0x6E, part.GetByte(1));
  part.SetLanguageCode(0, QStringLiteral("f"));
  EXPECT_EQ(0, part.GetBE16(0));
}

TEST(IfoVideoAttributes, BitFieldsKeepTheirNeighbours) {
  TIfoPart file;
  file.ResizeTable(1024);
  TIFOVideoAttributes a(&file);
  a.SetTableAtOffset(512);
  file.SetByte(512, 0x5A);
  file.SetByte(513, 0xFF);
  a.SetResolution(6);
  EXPECT_EQ(2, a.Resolution());
  EXPECT_EQ(0xF7, file.GetByte(513));  // bits 4-3 become 10
  a.SetCBR(false);
  EXPECT_EQ(0xD7, file.GetByte(513));
  a.SetCCForLine21_1(false);
  a.SetCCForLine21_2(false);
  EXPECT_EQ(0x17, file.GetByte(513));
  EXPECT_EQ(0x5A, file.GetByte(512));
  a.SetNumberOfsubpicStreams(3);
  EXPECT_EQ(3, file.GetBE16(512 + 84));

  a.SetStandard(1);
  a.SetResolution(3);
  EXPECT_EQ(352, a.Width());
  EXPECT_EQ(288, a.Height());
  EXPECT_EQ(QStringLiteral("352x288 (PAL)"), a.ResolutionAsString());
  a.SetStandard(2);
  EXPECT_EQ(0, a.Width());
  EXPECT_EQ(0, a.Height());
  EXPECT_EQ(QStringLiteral("0x0 ()"), a.ResolutionAsString());
  a.SetAspectRatio(3);
  EXPECT_EQ(QStringLiteral("16:9"), a.AspectRatioAsString());
}

TEST(IfoFieldEncodings, ColoursAndProgramChainSizes) {
  const uint8_t white[4] = {0, 235, 128, 128}, black[4] = {0, 16, 128, 128};
  uint8_t rgb[3];
  YCrCbToRgb(white, rgb);
  EXPECT_EQ((std::vector<uint8_t>{255, 255, 255}), std::vector<uint8_t>(rgb, rgb + 3));
  YCrCbToRgb(black, rgb);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), std::vector<uint8_t>(rgb, rgb + 3));
  EXPECT_EQ(236, PgcTableSize(0, 0, 0));
  EXPECT_EQ(236 + 6 + 4 * 28 + 3 * 8 + 8, PgcTableSize(5, 4, 3));
}

}  // namespace
