// Media identification, write speeds and their texts over a scripted drive.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeMmcDrive.h"
#include "drive/mmc/CdVendorTable.h"
#include "drive/mmc/MediaIdentifier.h"

namespace {

using fenwix::test::FakeMmcDrive;

std::vector<uint8_t> BlankCdInfo(uint8_t m, uint8_t s, uint8_t f, uint8_t status = 0) {
  std::vector<uint8_t> r(34, 0);
  r[1] = 32;
  r[2] = status;
  r[17] = m;
  r[18] = s;
  r[19] = f;
  return r;
}

// The fastest write speed first.
std::vector<uint8_t> Page2A(const std::vector<uint16_t>& speeds) {
  return fenwix::test::Page2A(speeds.empty() ? 0 : speeds[0], speeds);
}

std::vector<uint8_t> WriteSpeeds(std::vector<uint32_t> speeds) {
  std::vector<uint8_t> r(8 + 16 * speeds.size(), 0);
  WriteBigEndianLongWord(r.data(), uint32_t(r.size() - 4));
  for (size_t i = 0; i < speeds.size(); ++i) WriteBigEndianLongWord(&r[20 + 16 * i], speeds[i]);
  return r;
}

class Identify : public fenwix::test::FakeMmcTest {};

TEST(CdVendors, LookupTable) {
  struct Case {
    uint8_t m, s, f;
    const char* id;
    const char* longId;
  };
  const Case cases[] = {
      {97, 26, 66, "CMC-6", "CMC Magnetics Corporation"},
      {97, 29, 0, "HHOD-0", "Harmonic Hall Optical Disc Ltd."},          // row 41, not row 58
      {0, 0, 5, "Doremi Media-5", "Doremi Media Co., Ltd."},             // first empty second key
      {97, 22, 57, "HKDT-7", "Hong Kong Digital Technology Co., Ltd."},  // by key 2
      {97, 10, 10, "", ""},
  };
  for (const Case& c : cases) {
    const TCdVendorMatch match = FindCdVendor(c.m, c.s, c.f);
    EXPECT_EQ(match.found, c.id[0] != 0) << c.id;
    EXPECT_EQ(match.MediaID, c.id);
    EXPECT_EQ(match.LongMediaID, c.longId);
  }
  EXPECT_EQ(CdrVendors().size(), 69u);
  EXPECT_EQ(FindCdVendor(97, 26, 66).Dye, "6-Phthalocyanine (Gold)");
  EXPECT_EQ(FindCdVendor(97, 34, 24, true).Dye, "4-Phase change");  // CD-RW: no dye
}

TEST_F(Identify, BlankCdRByLeadIn) {
  drive.Answer(0x51, BlankCdInfo(97, 26, 66));
  drive.ModePage(Page2A({7056, 5645, 4234}));
  TMediaIdentifier id(&drive);
  id.SetProfile(9);
  EXPECT_TRUE(id.MediaIdValid());
  EXPECT_EQ(id.MediaID(), "CMC-6");
  EXPECT_EQ(id.LongMediaID(), "CMC Magnetics Corporation, 6-Phthalocyanine (Gold)");
  EXPECT_NE(id.DataHash[0] | id.DataHash[1] | id.DataHash[15], 0);
  EXPECT_EQ(id.DataHash[16], 0);
  EXPECT_TRUE(id.WriteSpeedValid());
  EXPECT_EQ(id.Speeds(), (std::vector<uint32_t>{7056, 5645, 4234}));
  float factors[3];
  EXPECT_EQ(id.WriteSpeedFloatList(factors, 3), 3);
  EXPECT_FLOAT_EQ(factors[0], 40);
  EXPECT_FLOAT_EQ(factors[1], 32);
  EXPECT_FLOAT_EQ(factors[2], 24);
  EXPECT_FLOAT_EQ(id.RefSpeed(), 176.4f);
  EXPECT_EQ(id.WriteSpeedList(), "40x ,32x ,24x ");
}

TEST_F(Identify, ARecordedCdIsNotIdentifiedButFingerprinted) {
  drive.Answer(0x51, BlankCdInfo(97, 26, 66, 0), 1);
  drive.Answer(0x51, BlankCdInfo(97, 26, 66, 1), 1);
  TMediaIdentifier id(&drive);
  id.SetProfile(9);
  EXPECT_TRUE(id.MediaIdValid());
  id.SetProfile(10);
  EXPECT_FALSE(id.MediaIdValid());
  EXPECT_EQ(id.MediaID(), "");
  EXPECT_EQ(id.LongMediaID(), "");  // not the previous disc's
  EXPECT_NE(id.DataHash[0] | id.DataHash[1] | id.DataHash[2], 0);
}

TEST_F(Identify, SlowCdSpeedDoesNotDivideByZero) {
  drive.Answer(0x51, BlankCdInfo(97, 26, 66));
  drive.ModePage(Page2A({80}));
  TMediaIdentifier id(&drive);
  id.SetProfile(9);
  EXPECT_EQ(id.Speeds(), (std::vector<uint32_t>{80}));
  EXPECT_FLOAT_EQ(id.RefSpeed(), 176.4f);
  EXPECT_EQ(id.WriteSpeedList(), "0x ");
}

TEST_F(Identify, DvdPlusRFallsBackToAdip) {
  std::vector<uint8_t> physical(2052, 0);
  physical[1] = 0x02;
  physical[0] = 0x08;
  std::vector<uint8_t> adip = physical;
  std::memcpy(&adip[23], "RICOHJPN", 8);
  std::memcpy(&adip[31], "R03", 3);
  adip[34] = 2;
  drive.Answer(0xAD, physical, 1);
  drive.Answer(0xAD, adip, 1);
  drive.Answer(0xAC, WriteSpeeds({11080, 5540, 3324}));
  TMediaIdentifier id(&drive);
  id.SetProfile(0x1B);
  EXPECT_TRUE(id.MediaIdValid());
  EXPECT_EQ(id.MediaID(), "RICOHJPN-R03-02");
  EXPECT_EQ(id.LongMediaID(), id.MediaID());
  const auto structures = drive.With(0xAD);
  ASSERT_EQ(structures.size(), 2u);
  EXPECT_EQ(structures[0].cdb[7], 0x00);
  EXPECT_EQ(structures[1].cdb[7], 0x11);
  EXPECT_EQ(id.WriteSpeedList(), "8x ,4x ,2.4x ");
  EXPECT_FLOAT_EQ(id.RefSpeed(), 11080.0f / 8);

  std::vector<TSpeedText> texts;
  EXPECT_EQ(id.WriteSpeedStringList(texts), 3);
  EXPECT_EQ(texts[2].Text, "2.4x");
  EXPECT_EQ(texts[0].Text, "8x");
  EXPECT_EQ(texts[0].Speed, 11080u);

  // An empty ADIP identity names no disc either.
  drive.Answer(0xAD, physical, 1);
  drive.Answer(0xAD, physical, 1);
  id.SetProfile(0x1B);
  EXPECT_EQ(id.MediaID(), "--00");
  EXPECT_FALSE(id.MediaIdValid());
}

TEST_F(Identify, BdWithoutSpeedsUsesTheTableReference) {
  drive.Fail(0xAD, 0x053000);
  drive.Fail(0xAC, 0x052400);
  drive.Fail(0x1A, 0x052400);
  TMediaIdentifier id(&drive);
  id.SetProfile(0x41);
  EXPECT_FALSE(id.MediaIdValid());
  EXPECT_FALSE(id.WriteSpeedValid());
  EXPECT_FLOAT_EQ(id.RefSpeed(), 6585.6934f);
  for (uint8_t b : id.DataHash) EXPECT_EQ(b, 0);
  // Page 2Ah was tried after GET PERFORMANCE.
  EXPECT_FALSE(drive.With(0x1A).empty());
}

TEST_F(Identify, NotReadyAfterIdentifyingCyclesTheTray) {
  drive.Fail(0x00, 0x023A01);
  TMediaIdentifier id(&drive);
  id.SetProfile(0x10);
  EXPECT_EQ(drive.With(0x1E).size(), 1u);  // unlocked
  EXPECT_GE(drive.With(0x1B).size(), 2u);  // opened and closed
}

TEST_F(Identify, SpeedTextBuildersBoundsAndDuplicates) {
  drive.ModePage(Page2A({0}));
  drive.Answer(0xAC, WriteSpeeds({65535, 1385, 1390, 0, 65534, 2770}));
  TMediaIdentifier dvd(&drive);
  dvd.SetProfile(0x11);
  ASSERT_EQ(dvd.Speeds().size(), 6u);
  EXPECT_EQ(dvd.WriteSpeedList(), "1x ,48x ,2x ");
  std::vector<TSpeedText> texts;
  EXPECT_EQ(dvd.WriteSpeedStringList(texts), 4);  // 65535 and 0 left out, duplicates kept
  EXPECT_EQ(texts[1].Text, "1x");
  std::vector<TSpeedFactorText> withFactor;
  EXPECT_EQ(dvd.WriteSpeedStringListWithSpeed(withFactor), 4);
  ASSERT_EQ(withFactor.size(), 3u);
  EXPECT_EQ(withFactor[2].Text, "2x ");
  EXPECT_FLOAT_EQ(withFactor[2].Factor, 2);
  float room[2];
  EXPECT_EQ(dvd.WriteSpeedFloatList(room, 2), 2);
  EXPECT_EQ(dvd.WriteSpeedFloatList(nullptr, 0), 4);

  // HD DVD speeds appear in the string lists only.
  FakeMmcDrive hd;
  hd.Answer(0xAC, WriteSpeeds({4500}));
  TMediaIdentifier hddvd(&hd);
  hddvd.SetProfile(0x51);
  EXPECT_EQ(hddvd.WriteSpeedList(), "");
  EXPECT_EQ(hddvd.WriteSpeedFloatList(nullptr, 0), 0);
  texts.clear();
  EXPECT_EQ(hddvd.WriteSpeedStringList(texts), 1);
  EXPECT_EQ(texts[0].Text, "1x");
}

TEST_F(Identify, HdDvdByManufacturingInformation) {
  std::vector<uint8_t> dmi(2052, 0);
  dmi[0] = 0x08;
  dmi[1] = 0x02;
  std::memcpy(&dmi[4], "QEL Media", 9);
  std::memcpy(&dmi[132], "Lyon", 4);
  std::memcpy(&dmi[260], "HDR1", 4);
  drive.Answer(0xAD, dmi, 1);
  drive.Answer(0xAC, WriteSpeeds({9000, 4500}));
  TMediaIdentifier id(&drive);
  id.SetProfile(0x51);
  EXPECT_EQ(drive.With(0xAD).back().cdb[7], 0x04);
  EXPECT_TRUE(id.MediaIdValid());
  EXPECT_EQ(id.MediaID(), "QEL Media-Lyon-HDR1");
  EXPECT_FLOAT_EQ(id.RefSpeed(), 4500);

  // An empty structure names nothing.
  drive.Answer(0xAD, std::vector<uint8_t>(2052, 0), 1);
  id.SetProfile(0x51);
  EXPECT_FALSE(id.MediaIdValid());
  EXPECT_EQ(id.MediaID(), "--");
}

TEST(SpeedFactors, NearestStandardFactorOfTheClass) {
  EXPECT_FLOAT_EQ(TMediaIdentifier::CdSpeedFactor(88), 0);
  EXPECT_FLOAT_EQ(TMediaIdentifier::CdSpeedFactor(89), 1);
  EXPECT_FLOAT_EQ(TMediaIdentifier::HdDvdSpeedFactor(36798), 8);
  const struct {
    uint32_t kbs;
    float dvd, bd;
  } cases[] = {
      {692, 0.5f, 1},  {3324, 2.4f, 1}, {4155, 3, 1},    {5540, 4, 1},    {8310, 6, 2},
      {11080, 8, 2},   {19390, 14, 4},  {22160, 16, 4},  {8991, 6, 2},    {26976, 20, 6},
      {44960, 32, 10}, {53946, 40, 12}, {62937, 48, 14}, {71928, 48, 16},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(TMediaIdentifier::DvdSpeedFactor(c.kbs), c.dvd) << c.kbs;
    EXPECT_FLOAT_EQ(TMediaIdentifier::BdSpeedFactor(c.kbs), c.bd) << c.kbs;
  }
}

}  // namespace
