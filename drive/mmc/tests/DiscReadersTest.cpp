// Disc, track and session information and the ATIP reader.
#include <gtest/gtest.h>

#include "FakeMmcDrive.h"
#include "drive/mmc/AtipReader.h"
#include "drive/mmc/DiscInformation.h"
#include "drive/mmc/SessionInfo.h"
#include "drive/mmc/TrackInformation.h"

namespace {

using fenwix::test::FakeMmcDrive;

std::vector<uint8_t> DiscInfo(uint16_t dataLength, const std::vector<std::pair<size_t, uint8_t>>& bytes = {}) {
  std::vector<uint8_t> r(size_t(dataLength) + 2, 0);
  WriteBigEndianWord(r.data(), dataLength);
  for (auto [at, v] : bytes) r[at] = v;
  return r;
}

TEST(DiscReaders, DiscInformationGrowsForALongReply) {
  FakeMmcDrive drive;
  drive.Answer(0x51, DiscInfo(32));
  TDiscInformation info(&drive);
  ASSERT_TRUE(info.ReadPage());
  EXPECT_EQ(drive.With(0x51).size(), 1u);
  EXPECT_EQ(info.Size(), 34);
  EXPECT_EQ(ReadBigEndianWord(&drive.With(0x51)[0].cdb[7]), 64);

  FakeMmcDrive longer;
  longer.Answer(0x51, DiscInfo(128, {{33, 7}}));
  TDiscInformation big(&longer);
  ASSERT_TRUE(big.ReadPage());
  const auto sent = longer.With(0x51);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(ReadBigEndianWord(&sent[1].cdb[7]), 130);
  EXPECT_EQ(big.MemSize(), 132);
  EXPECT_EQ(big.Size(), 130);
  EXPECT_EQ(big.NumberOfOPCTableEntries(), 7);
}

TEST(DiscReaders, AddressDecoding) {
  struct Case {
    std::array<uint8_t, 4> leadIn, leadOut;
    int32_t in, out;
  };
  const Case cases[] = {
      {{0x00, 97, 26, 60}, {0x00, 79, 59, 74}, -11490, 359999},
      {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, 255 * 270000 + 255 * 4500 + 255 * 75 + 255, -1},
      {{0x00, 0xFF, 0xFF, 0xFF}, {0x00, 0xFF, 0xFF, 0xFF}, -1, -1},
      {{0x01, 2, 3, 4}, {0x01, 2, 3, 4}, 270000 + 9000 + 225 + 4, 270000 + 9000 + 225 + 4},
  };
  for (const Case& c : cases) {
    FakeMmcDrive drive;
    auto reply = DiscInfo(32);
    std::copy(c.leadIn.begin(), c.leadIn.end(), reply.begin() + 16);
    std::copy(c.leadOut.begin(), c.leadOut.end(), reply.begin() + 20);
    drive.Answer(0x51, reply);
    TDiscInformation info(&drive);
    ASSERT_TRUE(info.ReadPage());
    EXPECT_EQ(info.LastSessionLeadInStartLBA(), c.in);
    EXPECT_EQ(info.LastPossibleLeadOutStartLBA(), c.out);
  }
}

TEST(DiscReaders, DiscInformationFields) {
  FakeMmcDrive drive;
  drive.Answer(0x51, DiscInfo(32, {{2, 0x1E}, {4, 3}, {7, 0xE1}, {24, 'A'}, {25, 0}, {26, 'B'}}));
  TDiscInformation info(&drive);
  EXPECT_EQ(info.DiscStatus(), TDiscStatus::Empty);
  EXPECT_FALSE(info.DiscEmpty());  // nothing read yet
  ASSERT_TRUE(info.ReadPage());
  EXPECT_EQ(info.DiscStatus(), TDiscStatus::Complete);
  EXPECT_EQ(info.StateOfLastSession(), 3);
  EXPECT_TRUE(info.Erasable());
  EXPECT_EQ(info.NumberOfSessions(), 3);
  EXPECT_EQ(info.BGFormatStatus(), 1);
  EXPECT_TRUE(info.DiscID_Valid());
  EXPECT_EQ(info.DiscBarCode(), "AB");
  info.ClearPage();
  EXPECT_EQ(info.DiscStatus(), TDiscStatus::Empty);
  EXPECT_EQ(info.Page()[1], 32);  // the length field stays

  FakeMmcDrive failing;
  failing.Fail(0x51, 0x023A00);
  TDiscInformation none(&failing);
  EXPECT_FALSE(none.ReadPage());
  EXPECT_EQ(none.Size(), 0);
  EXPECT_FALSE(none.DiscEmpty());
}

TEST(DiscReaders, TrackInformation) {
  FakeMmcDrive drive;
  std::vector<uint8_t> reply(48, 0xEE);  // more than the data length announces
  WriteBigEndianWord(reply.data(), 34);
  reply[2] = 0x02;
  reply[32] = 0x01;
  reply[6] = 0x40;
  reply[7] = 0x01;
  WriteBigEndianLongWord(&reply[12], 1234);
  drive.Answer(0x52, reply);
  TTrackInformation track(&drive);
  track.Open = true;
  track.LBAOrTrackNumber = 0x01020304;
  ASSERT_TRUE(track.ReadPage());
  const auto sent = drive.With(0x52);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cdb[1], 0x08);
  EXPECT_EQ(ReadBigEndianLongWord(&sent[0].cdb[2]), 0x01020304u);
  EXPECT_EQ(track.Size(), 34);
  EXPECT_EQ(track.TrackNumber(), 258);
  EXPECT_TRUE(track.Blank());
  EXPECT_TRUE(track.NWA_Valid());
  EXPECT_EQ(track.NewWritableAddress(), 1234u);
  for (size_t i = 36; i < 48; ++i) EXPECT_EQ(track.Page()[i], 0) << i;
}

TEST(DiscReaders, SessionInfoAndAtip) {
  FakeMmcDrive drive;
  drive.Answer(0x43, {0, 10, 1, 2, 0, 0x14, 3, 0, 0, 0, 0x12, 0x34}, 1);
  TSessionInfo session(&drive);
  ASSERT_TRUE(session.ReadPage());
  EXPECT_EQ(drive.sent.back().cdb[2], 1);
  EXPECT_EQ(session.LastCompleteSessionNumber(), 2);
  EXPECT_EQ(session.Adr(), 1);
  EXPECT_EQ(session.Control(), 4);
  EXPECT_EQ(session.FirstTrackNumberInLastCompleteSession(), 3);
  EXPECT_EQ(session.LbaOfFirstTrackInLastSession(), 0x1234u);

  drive.Answer(0x43, {0, 26, 0, 0, 0xD5, 0x40, 0xC4, 0, 97, 26, 66, 0, 79, 59, 74, 0});
  TATIPReader atip(&drive);
  ASSERT_TRUE(atip.ReadPage());
  EXPECT_EQ(drive.sent.back().cdb[2], 4);
  EXPECT_EQ(atip.ReferenceSpeed(), 5);
  EXPECT_EQ(atip.IndicativeTargetWritingPower(), 5);
  EXPECT_TRUE(atip.URU());
  EXPECT_TRUE(atip.DiscType());
  EXPECT_EQ(atip.ATIPLeadInStartLBA(), 97 * 4500 + 26 * 75 + 66);
  EXPECT_EQ(atip.ATIPLastPossibleStartTimeOfLeadOut(), 79 * 4500 + 59 * 75 + 74);
  atip.ClearPage();
  EXPECT_FALSE(atip.ReadOk());
  EXPECT_EQ(atip.ATIPLeadInStartLBA(), 0);
}

}  // namespace
