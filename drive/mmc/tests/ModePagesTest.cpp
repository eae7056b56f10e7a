// The page base (retries, write-back, digest) and pages 2Ah and 05h.
#include <gtest/gtest.h>

#include "FakeMmcDrive.h"
#include "drive/mmc/ModePage2A.h"
#include "drive/mmc/ModePage5.h"
#include "foundation/hashes/HashRMD.h"

namespace {

using fenwix::test::FakeMmcDrive;
using fenwix::test::Page2A;

std::vector<uint8_t> Page05() {
  std::vector<uint8_t> p(0x34, 0);
  p[0] = 0x05;
  p[1] = 0x32;
  return p;
}

class ModePages : public fenwix::test::FakeMmcTest {};

TEST_F(ModePages, ReadRetriesWhileTheDriveBecomesReady) {
  drive.Fail(0x1A, 0x020401, 2);
  drive.ModePage(Page2A(7056, {7056}));
  TModePage2A page(&drive);
  page.SetRetryMax(2);
  page.SetTransitionTimeoutSec(0);
  ASSERT_TRUE(page.ReadPage());
  EXPECT_EQ(drive.With(0x1A).size(), 3u);
  EXPECT_EQ(page.Size(), 0x22);

  // A failure whose readiness wait runs out ends the reading after one attempt.
  FakeMmcDrive stuck;
  stuck.Fail(0x1A, 0x020401);
  stuck.Fail(0x00, 0x020401);
  TModePage2A other(&stuck);
  other.SetRetryMax(2);
  other.SetTransitionTimeoutSec(1);
  EXPECT_FALSE(other.ReadPage());
  EXPECT_EQ(stuck.With(0x1A).size(), 1u);
  EXPECT_EQ(other.Size(), 0);

  // Any other failure is worth another attempt.
  FakeMmcDrive refusing;
  refusing.Fail(0x1A, 0x052400);
  refusing.Fail(0x00, 0x052400);
  TModePage2A third(&refusing);
  third.SetRetryMax(2);
  EXPECT_FALSE(third.ReadPage());
  EXPECT_EQ(refusing.With(0x1A).size(), 3u);
}

TEST_F(ModePages, WriteReadsFirstAndSendsNothingWhenThatFails) {
  drive.Fail(0x1A, 0x052400);
  TModePage5 page(&drive);
  EXPECT_FALSE(page.WritePage());
  EXPECT_TRUE(drive.With(0x15).empty());

  FakeMmcDrive good;
  auto p = Page05();
  p[0] = 0x85;  // parameters savable
  good.ModePage(p);
  TModePage5 page5(&good);
  ASSERT_TRUE(page5.WritePage());
  const auto selects = good.With(0x15);
  ASSERT_EQ(selects.size(), 1u);
  EXPECT_EQ(selects[0].dataOut[4], 0x05);  // after the 4-byte header, savable bit gone
  EXPECT_EQ(selects[0].dataOut[5], 0x32);
}

TEST_F(ModePages, Page05SettersChangeOnlyTheirBits) {
  struct Case {
    const char* name;
    std::function<void(TModePage5&)> set;
    size_t at;
    uint8_t mask;
  };
  const std::vector<Case> cases = {
      {"WriteType", [](TModePage5& p) { p.SetWriteType(0); }, 2, 0x0F},
      {"WriteTest", [](TModePage5& p) { p.SetWriteTest(false); }, 2, 0x10},
      {"BurnProof", [](TModePage5& p) { p.SetBurnProof(false); }, 2, 0x40},
      {"TrackMode", [](TModePage5& p) { p.SetTrackMode(0); }, 3, 0x0F},
      {"CopyBit", [](TModePage5& p) { p.SetCopyBit(false); }, 3, 0x10},
      {"FixedPacket", [](TModePage5& p) { p.SetFixedPacket(false); }, 3, 0x20},
      {"Multisession", [](TModePage5& p) { p.SetMultisession(0); }, 3, 0xC0},
      {"DataBlockType", [](TModePage5& p) { p.SetDataBlockType(0); }, 4, 0x0F},
      {"HDBurn", [](TModePage5& p) { p.SetHDBurn(false); }, 4, 0x80},
      {"HostAppCode", [](TModePage5& p) { p.SetHostAppCode(0); }, 7, 0x3F},
  };
  for (const Case& c : cases) {
    FakeMmcDrive d;
    auto bytes = Page05();
    std::fill(bytes.begin() + 2, bytes.end(), 0xFF);
    d.ModePage(bytes);
    TModePage5 page(&d);
    ASSERT_TRUE(page.ReadPage());
    c.set(page);
    for (size_t i = 2; i < 0x34; ++i)
      EXPECT_EQ(page.Page()[i], i == c.at ? uint8_t(0xFF & ~c.mask) : 0xFF) << c.name << " byte " << i;
  }
  TModePage5 page(&drive);
  page.SetPacketSize(0x01020304);
  page.SetAudioPauseLen(150);
  page.SetSessionFormat(0x20);
  EXPECT_EQ(page.Page()[10], 1);
  EXPECT_EQ(page.Page()[13], 4);
  EXPECT_EQ(page.Page()[15], 150);
  EXPECT_EQ(page.PacketSize(), 0x01020304u);
  EXPECT_EQ(page.SessionFormat(), 0x20);
}

TEST_F(ModePages, DataSessionAtOnceSetsItsFieldsAndKeepsTheOtherBits) {
  auto p = Page05();
  p[2] = 0x10;  // test write
  p[3] = 0x10;  // copy
  p[4] = 0x80;  // HD Burn
  drive.ModePage(p);
  TModePage5 page(&drive);
  ASSERT_TRUE(page.ReadPage());
  page.SetUpDataSessionAtOnce(3);
  EXPECT_EQ(page.Page()[2], 0x52);  // BUFE, test write, write type 2 (SAO)
  EXPECT_EQ(page.Page()[3], 0xD4);  // next session allowed, copy, track mode 4
  EXPECT_EQ(page.Page()[4], 0x88);  // HD Burn, data block type 8 (Mode 1)
  EXPECT_EQ(page.AudioPauseLen(), 150);
  EXPECT_EQ(page.Page()[14], 0);
}

TEST_F(ModePages, RefusedSelectIsResentWithBurnProofInverted) {
  auto p = Page05();
  p[2] = 0x40;
  drive.ModePage(p);
  drive.Fail(0x15, 0x052600, 1);
  TModePage5 page(&drive);
  ASSERT_TRUE(page.WritePage());
  auto selects = drive.With(0x15);
  ASSERT_EQ(selects.size(), 2u);
  EXPECT_EQ(selects[1].dataOut[4 + 2] & 0x40, 0);
  EXPECT_FALSE(page.BurnProof());

  // Both refused: BurnProof is put back.
  FakeMmcDrive refusing;
  refusing.ModePage(p);
  refusing.Fail(0x15, 0x052600);
  TModePage5 other(&refusing);
  EXPECT_FALSE(other.WritePage());
  EXPECT_EQ(refusing.With(0x15).size(), 2u);
  EXPECT_TRUE(other.BurnProof());
}

TEST_F(ModePages, CatalogueNumberAndIsrc) {
  TModePage5 page(&drive);
  page.SetMCM("0123456789012");
  EXPECT_EQ(page.Page()[16], 0x80);
  EXPECT_EQ(page.MCM(), "0123456789012");
  page.SetMCM("012345678901");
  EXPECT_EQ(page.MCM(), "");
  for (size_t i = 16; i <= 31; ++i) EXPECT_EQ(page.Page()[i], 0);

  page.SetISRC("usabc1234567");
  EXPECT_EQ(page.Page()[32], 0x80);
  EXPECT_EQ(page.Page()[33], 0x25);  // "U"
  EXPECT_EQ(page.Page()[35], 0x11);  // "A"
  EXPECT_EQ(page.Page()[38], 1);
  EXPECT_EQ(page.ISRC(), "USABC1234567");
  page.SetISRC("USABC123456");
  EXPECT_EQ(page.ISRC(), "");
  for (size_t i = 32; i <= 47; ++i) EXPECT_EQ(page.Page()[i], 0);
}

TEST_F(ModePages, AllowedWriteSpeeds) {
  drive.ModePage(Page2A(0, {}));
  TModePage2A none(&drive);
  ASSERT_TRUE(none.ReadPage());
  EXPECT_EQ(none.Allowed_Write_speeds(), "MAX");
  EXPECT_TRUE(none.Allowed_Write_speeds_list().empty());

  FakeMmcDrive listed;
  listed.ModePage(Page2A(7056, {7056, 5645, 3528}));
  TModePage2A page(&listed);
  ASSERT_TRUE(page.ReadPage());
  EXPECT_EQ(page.Allowed_Write_speeds(), "40,32,20");
  EXPECT_EQ(page.Allowed_Write_speeds_list(), (std::vector<std::string>{"40x", "32x", "20x"}));
}

TEST_F(ModePages, WithoutDescriptorsTheAcceptedFactorsAreProbed) {
  // Maximum 4x; the drive takes 2x and 4x (current speed follows), refuses 1x and 3x.
  auto with = [](uint16_t current) {
    auto p = Page2A(706, {});
    WriteBigEndianWord(&p[28], current);
    return p;
  };
  drive.ModePage(with(706), 1);  // the first read
  drive.ModePage(with(706), 1);  // after 1x
  drive.ModePage(with(353), 1);  // after 2x
  drive.ModePage(with(353), 1);  // after 3x
  drive.ModePage(with(706), 1);  // after 4x
  TModePage2A page(&drive);
  ASSERT_TRUE(page.ReadPage());
  EXPECT_EQ(page.Allowed_Write_speeds_list(), (std::vector<std::string>{"4x", "2x"}));
  const auto speeds = drive.With(0xBB);
  ASSERT_EQ(speeds.size(), 4u);
  EXPECT_EQ(ReadBigEndianWord(&speeds[2].cdb[4]), 529);  // 3 x 176.4
  EXPECT_EQ(ReadBigEndianWord(&speeds[2].cdb[2]), 0xFFFF);
}

TEST_F(ModePages, DescriptorCountIsBoundedByThePage) {
  // The drive claims 100 descriptors; the page holds 3, the buffer at most 47.
  drive.ModePage(Page2A(7056, {7056, 5645, 3528}, 100));
  TModePage2A page(&drive);
  ASSERT_TRUE(page.ReadPage());
  EXPECT_EQ(page.Number_Of_Write_Speeds(), 100);
  EXPECT_EQ(page.WriteSpeedDescriptorCount(), 3);
  EXPECT_EQ(page.WriteSpeedDescriptor(2), 3528);
  EXPECT_EQ(page.WriteSpeedDescriptor(3), 0);
  EXPECT_EQ(page.WriteSpeedDescriptor(99), 0);
}

TEST_F(ModePages, DigestCoversTheBytesAfterTheLengthField) {
  TModePage2A unread(&drive);
  std::array<uint8_t, 16> digest;
  digest.fill(0xAB);
  unread.DataHash(digest);
  EXPECT_EQ(digest[0], 0xAB);
  EXPECT_EQ(digest[15], 0xAB);

  const auto bytes = Page2A(7056, {7056});
  drive.ModePage(bytes);
  TModePage2A page(&drive);
  ASSERT_TRUE(page.ReadPage());
  page.DataHash(digest);
  THash_RMD rmd;
  rmd.SetHashSize(128);
  rmd.Init();
  rmd.Update(bytes.data() + 2, page.Size() - 2);
  std::array<uint8_t, 16> expected;
  rmd.Final(expected);
  EXPECT_EQ(digest, expected);

  TModePage2A again(&drive);
  ASSERT_TRUE(again.ReadPage());
  EXPECT_TRUE(page.CompareMP(again));
  again.ClearPage();
  EXPECT_FALSE(page.CompareMP(again));
}

}  // namespace
