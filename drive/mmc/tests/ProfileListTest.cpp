// GET CONFIGURATION reading and walking, the profile tables and the protection status.
#include <gtest/gtest.h>

#include "FakeMmcDrive.h"
#include "drive/mmc/ProfileList.h"

namespace {

using fenwix::test::ConfigurationReply;
using fenwix::test::FakeMmcDrive;
using fenwix::test::FeatureEntry;

class Profiles : public fenwix::test::FakeMmcTest {};

TEST_F(Profiles, LongReplyGrowsTheBufferAndIsReadAgain) {
  std::vector<FeatureEntry> features;
  for (uint16_t code = 0x100; features.size() < 74; ++code) features.push_back({code, 1, std::vector<uint8_t>(12, 1)});
  auto reply = ConfigurationReply(0x1B, features);
  ASSERT_EQ(reply.size(), 8u + 74 * 16);  // 1192 bytes
  drive.Answer(0x46, reply);
  TProfileList list(&drive);
  ASSERT_TRUE(list.ReadPage());
  const auto sent = drive.With(0x46);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(ReadBigEndianWord(&sent[0].cdb[7]), 752);
  EXPECT_EQ(ReadBigEndianWord(&sent[1].cdb[7]), 1192);
  EXPECT_EQ(list.Size(), 1192);
  EXPECT_EQ(list.FeatureCount(), 74);
  EXPECT_EQ(list.FeatureCode(73), 0x100 + 73);
  EXPECT_EQ(list.CurrentProfile(), 0x1B);
  EXPECT_TRUE(list.DvdType());
}

TEST_F(Profiles, RetriesAndReadinessWaits) {
  drive.Fail(0x46, 0x052400);
  TProfileList list(&drive);
  list.SetRetryMax(3);
  EXPECT_FALSE(list.ReadPage());
  const auto sent = drive.With(0x46);
  ASSERT_EQ(sent.size(), 4u);
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].timeMs - sent[i - 1].timeMs, 300);
  EXPECT_EQ(list.MediaType(), MT_NONE);

  FakeMmcDrive coming;
  coming.Fail(0x46, 0x020401);
  coming.Fail(0x00, 0x020401);
  TProfileList other(&coming);
  other.SetRetryMax(3);
  const int64_t start = clock.NowMs();
  EXPECT_FALSE(other.ReadPage());
  EXPECT_EQ(coming.With(0x46).size(), 1u);
  EXPECT_GE(clock.NowMs() - start, 15000);
}

TEST_F(Profiles, DescriptorWalkIsBoundedByTheReply) {
  auto reply = ConfigurationReply(0x09, {{0x0000, 3, {0, 9, 1, 0, 0, 8, 0, 0}}, {0x002D, 1, {1, 2, 3, 4}}});
  // A last descriptor announcing 20 data bytes of which 2 came.
  for (uint8_t b : {0x00, 0x2E, 0x01, 20, 0xAA, 0xBB}) reply.push_back(b);
  WriteBigEndianLongWord(reply.data(), uint32_t(reply.size() - 4));
  drive.Answer(0x46, reply);
  TProfileList list(&drive);
  ASSERT_TRUE(list.ReadPage());
  EXPECT_EQ(list.FeatureCount(), 3);
  EXPECT_EQ(list.ProfileListCount(), 2);
  EXPECT_EQ(list.FeatureCode(1), 0x2D);
  EXPECT_EQ(list.FeatureDataLength(1), 4);
  EXPECT_EQ(list.FeatureCode(2), 0);
  EXPECT_FALSE(list.FeatureIsCurrent(2));
  EXPECT_TRUE(list.FeatureData(2).empty());
  uint8_t data[2] = {};
  EXPECT_FALSE(list.GetFeature(0x2E, data));
  // The destination's size bounds the copy.
  EXPECT_TRUE(list.GetFeature(0x2D, data));
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
}

TEST_F(Profiles, CurrentFeatureLooksAtTheFirstEntryOnly) {
  drive.Answer(0x46, ConfigurationReply(0x1A, {{0x002A, 2, {0}}, {0x002A, 1, {1}}}));
  TProfileList list(&drive);
  ASSERT_TRUE(list.ReadPage());
  uint8_t data[4] = {};
  EXPECT_FALSE(list.GetCurrentFeature(0x2A, data));
  EXPECT_TRUE(list.GetPersistentFeature(0x2A, data));
  EXPECT_TRUE(list.GetFeature(0x2A, data));

  TProfileList unread(&drive);
  EXPECT_FALSE(unread.GetFeature(0x2A, data));
  EXPECT_EQ(unread.FeatureCount(), 0);
  EXPECT_EQ(unread.CurrentProfile(), 0);
}

TEST_F(Profiles, Tables) {
  EXPECT_EQ(GetProfileName(65535), "CUSTOM");
  EXPECT_EQ(GetProfileName(23), "");
  EXPECT_EQ(GetProfileMediaType(23), MT_UNKNOWN);
  EXPECT_EQ(GetProfileMediaType(0), MT_NONE);
  EXPECT_EQ(GetProfileName(0x2B), "DL DVD+R");
  EXPECT_EQ(GetProfileMediaType(0x43), MT_BD);
  EXPECT_EQ(GetProfileNominalSectors(9), 359843);
  EXPECT_EQ(GetProfileNominalBytes(0x1B), 2295104LL * 2048);
  EXPECT_TRUE(IsRewritableProfile(0x43));
  EXPECT_FALSE(IsRewritableProfile(83));
  EXPECT_FLOAT_EQ(GetMediaTypeRefSpeed(MT_CD), 176.4f);
  EXPECT_FLOAT_EQ(GetMediaTypeRefSpeed(MT_BD + 128), 6585.6934f);
  EXPECT_EQ(GetMediumTypeName(0x10), "Blank or incomplete CD-R");
  EXPECT_EQ(GetMediumTypeName(9), "Unknown medium type");
}

// The groups the write and the disc checks ask for, against the MMC profile list.
TEST_F(Profiles, Families) {
  const struct {
    uint16_t profile;
    e_media_type family;
    bool dualLayer, overwrite, restrictedOverwrite, singleSession;
  } cases[] = {
      {0x09, MT_CD, false, false, false, false},   {0x0A, MT_CD, false, false, false, false},
      {0x81, MT_CD, false, false, false, false},   {0x11, MT_DVD, false, false, false, false},
      {0x12, MT_DVD, false, true, false, false},   {0x13, MT_DVD, false, true, true, true},
      {0x14, MT_DVD, false, false, false, true},   {0x15, MT_DVD, true, false, false, false},
      {0x1A, MT_DVD, false, true, true, true},     {0x2A, MT_DVD, true, false, false, false},
      {0x2B, MT_DVD, true, false, false, false},   {0x41, MT_BD, false, false, false, false},
      {0x43, MT_BD, false, true, false, true},     {0x58, MT_HDDVD, true, false, false, false},
      {0x5A, MT_HDDVD, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    EXPECT_EQ(GetProfileMediaType(c.profile), c.family);
    EXPECT_EQ(IsDualLayerProfile(c.profile), c.dualLayer);
    EXPECT_EQ(IsOverwriteProfile(c.profile), c.overwrite);
    EXPECT_EQ(IsRestrictedOverwriteProfile(c.profile), c.restrictedOverwrite);
    EXPECT_EQ(IsSingleSessionRewritableProfile(c.profile), c.singleSession);
  }
}

TEST_F(Profiles, CurrentProfileAndProtectionStatus) {
  drive.Answer(0x46, ConfigurationReply(0x10, {}));
  EXPECT_EQ(GetCurrentProfile(drive), 0x10);
  std::vector<uint8_t> css(8, 0);
  css[4] = 7;  // not a known protection system
  css[5] = 0xFE;
  drive.Answer(0xAD, css);
  uint8_t type = 9, region = 9;
  EXPECT_TRUE(MediaProtectionStatus(drive, type, region));
  EXPECT_EQ(type, 255);
  EXPECT_EQ(region, 0xFE);
  EXPECT_EQ(drive.With(0xAD).back().cdb[7], 0x01);
  css[4] = 1;
  drive.answers.back().data = css;
  EXPECT_TRUE(MediaProtectionStatus(drive, type, region));
  EXPECT_EQ(type, 1);

  FakeMmcDrive bd;
  bd.Answer(0x46, ConfigurationReply(0x41, {}));
  EXPECT_TRUE(MediaProtectionStatus(bd, type, region));
  EXPECT_EQ(type, 16);
  EXPECT_EQ(bd.With(0xAD).back().cdb[7], 0x83);
  EXPECT_EQ(ReadBigEndianWord(&bd.With(0xAD).back().cdb[8]), 32772);

  FakeMmcDrive empty;
  empty.Fail(0x00, 0x023A00);
  EXPECT_FALSE(MediaProtectionStatus(empty, type, region));
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(empty.With(0xAD).empty());

  FakeMmcDrive cd;
  cd.Answer(0x46, ConfigurationReply(0x09, {}));
  EXPECT_TRUE(MediaProtectionStatus(cd, type, region));
  EXPECT_TRUE(cd.With(0xAD).empty());
}

}  // namespace
