// The engine's media queries, dispatch, cue sheets and speeds, against the recorder.
#include <gtest/gtest.h>

#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"

namespace {

using fenwix::test::Recorder;
using fenwix::test::Sectors;

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, "%02X", bytes[i]);
    out += b;
    if (i % 8 == 7) out += ' ';
  }
  return out;
}

TEST(CueSheets, AudioEntries) {
  const std::vector<int32_t> list = {0, 1000, 2150};
  EXPECT_EQ(Hex(BuildAudioCueSheet(list, 2150, true, false)),
            "0100000100000000 0101000000000000 0101010000000200 "
            "0102000000000D19 0102010000000F19 01AA010100001E32 ");
  // Without audio gaps the index 0 of track 2 goes; with the drive's pregap track 1's
  // index 0 has the generated form.
  EXPECT_EQ(Hex(BuildAudioCueSheet(list, 2150, false, true)),
            "0100000100000000 0101000100000000 0101010000000200 "
            "0102010000000F19 01AA010100001E32 ");
  EXPECT_TRUE(BuildAudioCueSheet({0}, 10, true, false).empty());
  EXPECT_TRUE(BuildAudioCueSheet({0, 500, 100}, 500, true, false).empty());
}

TEST(CueSheets, DataEntries) {
  EXPECT_EQ(Hex(BuildDataCueSheet({0, 300}, 300, true, false, false)),
            "4100001400000000 4101001100000000 4101011100000200 41AA011400000600 ");
  EXPECT_EQ(Hex(BuildDataCueSheet({0, 300}, 300, false, true, false)),
            "4100000100000000 4101000100000000 4101010000000200 41AA010100000600 ");
  EXPECT_EQ(BuildDataCueSheet({0, 300}, 300, true, false, true)[11], 0x31);
}

TEST(CdPreparation, AudioSheetRefusedOnceStartsAtZero) {
  Recorder rec("cd-r");
  rec.Faults({fenwix::test::SenseFault(0x5D, "05/26/00", 1, 1)});
  TWriteEngine e(&rec.Drive());
  e.Profile();
  e.BlockCount = 400;
  ASSERT_TRUE(e.InitAudioWrite({0, 400}));
  EXPECT_EQ(e.FirstSectorIndex, 0);
  ASSERT_EQ(rec.Sent(0x5D).size(), 2u);
  EXPECT_EQ(rec.Sent(0x5D)[1].dataOut[11], 0x01);  // track 1's pregap: generated

  Recorder both("cd-r");
  both.Faults({fenwix::test::SenseFault(0x5D, "05/26/00", 1, 0)});
  TWriteEngine f(&both.Drive());
  QStringList* log = fenwix::test::CaptureLog(f);
  f.Profile();
  f.BlockCount = 400;
  EXPECT_FALSE(f.InitAudioWrite({0, 400}));
  ASSERT_GE(log->size(), 2);
  const QStringList last = log->mid(log->size() - 2);
  EXPECT_TRUE(last[0].startsWith("Can't send audio CUE sheet. 1st try  Code 05 26 00")) << last[0].toStdString();
  EXPECT_TRUE(last[1].startsWith("Second attempt. Code 05 26 00"));
  EXPECT_TRUE(both.Sent(0x2A).empty());
}

TEST(CdPreparation, TrackAtOnceWriteParameters) {
  for (bool xa : {false, true}) {
    Recorder rec("cd-r");
    TWriteEngine e(&rec.Drive());
    e.Profile();
    e.FreeSpace(false);
    e.BlockCount = 100;
    e.CdXa = xa;
    ASSERT_TRUE(e.InitDataWrite());
    EXPECT_EQ(e.WriteSectorSize, xa ? 2352 : 2048);
    const auto& page = rec.State().page05;
    ASSERT_GE(page.size(), 9u);
    EXPECT_EQ(page[2] & 0x0F, 1);           // track-at-once
    EXPECT_EQ(page[4] & 0x0F, xa ? 0 : 8);  // data block type
    EXPECT_EQ(page[8], xa ? 0x20 : 0x00);   // session format
  }
  Recorder rec("cd-r");
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  e.Profile();
  e.ExcludeTao = true;
  EXPECT_FALSE(e.InitDataWrite());
  EXPECT_TRUE(log->isEmpty());
}

TEST(Dispatch, RefusalsByProfile) {
  Recorder rec("dvd+r");
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  const struct {
    uint16_t profile;
    const char* text;  // empty: silent
  } data[] = {{22, "Init failure: DVD-R DL Jump Recording not supported"},
              {42, "Init Failed: DVD+RW Dual Layer is not supported"},
              {83, ""},
              {34, ""}};
  for (const auto& c : data) {
    log->clear();
    e.LastProfile = c.profile;  // the profile read last is what counts
    EXPECT_FALSE(e.InitDataWrite());
    EXPECT_EQ(log->join("|").toStdString(), c.text);
  }
  log->clear();
  EXPECT_FALSE(e.InitAudioWrite({0, 10}));
  EXPECT_FALSE(e.InitDataWriteWithCue({0, 10}));
  EXPECT_EQ(*log,
            (QStringList{"This media is not CD-DA (Audio CD) compatible", "This media is not CUE SHEET compatible"}));
}

TEST(Dispatch, DvdRMultisessionFallsBackToDiscAtOnce) {
  Recorder rec("dvd-r");
  // Incremental refused: the page with a fixed packet is not taken (packet size 0 and
  // 16, each with both underrun settings).
  rec.Faults({fenwix::test::SenseFault(0x15, "05/26/00", 1, 4), fenwix::test::SenseFault(0x55, "05/26/00", 1, 4)});
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  e.Profile();
  e.FreeSpace(false);
  e.BlockCount = 64;
  e.Multisession = true;
  ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
  EXPECT_EQ(e.WriteMethod, WRM_DVDRDAO);
  EXPECT_FALSE(e.Multisession);
  EXPECT_TRUE(
      log->contains("Setting conflict: DVD-R TAO has failed, to try DVD-R SAO, multisession has disabled. "
                    "DVD will be burned as single session"));
  EXPECT_TRUE(log->filter("Burning failed").isEmpty());
}

TEST(MediaState, FreeSpaceAndProfile) {
  Recorder rec("dvd-r");
  TWriteEngine e(&rec.Drive());
  EXPECT_EQ(e.Profile(), 17);
  EXPECT_EQ(e.MediaName(), GetProfileName(17));
  EXPECT_FLOAT_EQ(e.ReferenceSpeed, 1352.5390625f);
  EXPECT_EQ(e.BlankFreeSpace(), 2297888);  // capped
  EXPECT_EQ(e.RealFreeSpace(), 2297888);   // what a blank DVD-R reports

  // A speed the caller set is kept; BD's own 1x is 4495.5 kB/s.
  Recorder bd("bd-r");
  TWriteEngine b(&bd.Drive());
  b.Profile();
  EXPECT_FLOAT_EQ(b.ReferenceSpeed, 4495.5f);
  b.ReferenceSpeed = 4500;
  b.Profile();
  EXPECT_FLOAT_EQ(b.ReferenceSpeed, 4500);
}

// A reply patch on every answer to the opcode: big-endian value at byte at.
fenwix::platform::vrec::FaultRule ReplyPatch(int opcode, const std::vector<std::pair<int, uint32_t>>& fields) {
  fenwix::platform::vrec::FaultRule r;
  r.action = fenwix::platform::vrec::FaultAction::Reply;
  r.opcode = opcode;
  r.to = 0;
  for (const auto& [at, value] : fields)
    for (int i = 0; i < 4; ++i) r.patches.emplace_back(at + i, int(uint8_t(value >> (24 - 8 * i))));
  return r;
}

// A CD's lead-out comes as MSF, 150 frames ahead of LBA 0: an 80-minute CD-R holds
// 359 849 sectors. Then the lead-outs of real 74- and 80-minute discs, in the disc
// information (bytes 20-23), with matching track and capacity replies.
TEST(MediaState, CdFreeSpaceCountsFromLbaZero) {
  {
    Recorder rec("cd-r");
    TWriteEngine e(&rec.Drive());
    e.Profile();
    EXPECT_EQ(e.RealFreeSpace(), 359849);
    EXPECT_EQ(e.BlankFreeSpace(), 359849);
  }
  struct Case {
    uint8_t m, s, f;
    uint32_t sectors;
  };
  for (const Case& c :
       {Case{74, 12, 0, 333750}, Case{74, 43, 0, 336075}, Case{79, 59, 73, 359848}, Case{79, 59, 74, 359849}}) {
    Recorder rec("cd-r");
    rec.Faults({ReplyPatch(0x51, {{20, uint32_t(c.m) << 16 | uint32_t(c.s) << 8 | c.f}}),
                ReplyPatch(0x52, {{16, c.sectors}, {24, c.sectors}}), ReplyPatch(0x23, {{4, c.sectors}})});
    TWriteEngine e(&rec.Drive());
    e.Profile();
    EXPECT_EQ(e.RealFreeSpace(), c.sectors) << int(c.m) << ":" << int(c.s) << ":" << int(c.f);
    EXPECT_EQ(e.BlankFreeSpace(), c.sectors) << int(c.m) << ":" << int(c.s) << ":" << int(c.f);
  }
}

// A DVD+RW or BD-RE that was never formatted takes no write: the preparation says so,
// and succeeds once the disc is formatted. The erase-first capacity of a BD-RE is its
// full format without spare areas.
TEST(Dispatch, UnformattedRewritablesAreRefused) {
  for (const auto& [medium, text] : {std::pair{"dvd+rw", "Init DVD+RW: The disc is not formatted"},
                                     std::pair{"bd-re", "Init BD-RE: The disc is not formatted"}}) {
    Recorder rec(medium);
    TWriteEngine e(&rec.Drive());
    QStringList* log = fenwix::test::CaptureLog(e);
    e.Profile();
    e.FreeSpace(false);
    e.BlockCount = 32;
    EXPECT_TRUE(e.Unformatted()) << medium;
    EXPECT_FALSE(e.InitDataWrite()) << medium;
    EXPECT_FALSE(log->filter(text).isEmpty()) << log->join("\n").toStdString();
    ASSERT_TRUE(e.Format()) << medium;
    EXPECT_FALSE(e.Unformatted()) << medium;
    EXPECT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
    EXPECT_TRUE(rec.Write(e.FirstSectorIndex, Sectors(32, 2))) << medium;
  }
  Recorder bd("bd-re");
  TWriteEngine b(&bd.Drive());
  EXPECT_EQ(b.BlankFreeSpace(), 12219392);
}

// A blank BD-R offers the whole disc (its current descriptor) to a write without
// format; formatted for pseudo-overwrite with one of the listed sizes (parameter 0, as
// drives list them, here the larger spares) it offers the user area left, and it is
// still a BD-R to write.
TEST(MediaState, BdRFreeSpaceAfterAFormatWithSpares) {
  Recorder rec("bd-r");
  {
    TWriteEngine blank(&rec.Drive());
    EXPECT_EQ(blank.BlankFreeSpace(), 12219392);
  }
  uint8_t list[12] = {0, 0, 0, 8, 0x00, 0x58, 0x74, 0x00, 0x32 << 2, 0, 0, 0};
  uint8_t cdb[16] = {0x04, 0x11};
  ASSERT_TRUE(rec.Drive().FastSendCommand(cdb, 60000, true, list, sizeof list, nullptr));
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  EXPECT_EQ(e.Profile(), 65);
  EXPECT_EQ(e.RealFreeSpace(), 5796864);
  e.FreeSpace(false);
  e.BlockCount = 64;
  ASSERT_TRUE(e.InitDataWrite()) << log->join("\n").toStdString();
  EXPECT_EQ(e.FirstSectorIndex, 0);
}

TEST(MediaState, IsBlankReadsSectorSixteen) {
  Recorder rec("dvd+rw");
  TWriteEngine e(&rec.Drive());
  EXPECT_TRUE(e.IsBlank());  // disc status 0
  e.FreeSpace(false);
  ASSERT_TRUE(e.Format());

  // A UDF-only disc: "BEA01" at 16, nothing where ISO 9660 keeps its space size.
  std::vector<uint8_t> udf(std::size_t{3} * 2048, 0);
  const char* const ids[] = {"BEA01", "NSR02", "TEA01"};
  for (int i = 0; i < 3; ++i) std::memcpy(&udf[static_cast<std::size_t>(i) * 2048 + 1], ids[i], 5);
  ASSERT_TRUE(rec.Write(16, udf));
  EXPECT_FALSE(e.IsBlank());

  // An ISO 9660 primary descriptor with a volume space size: not blank.
  std::vector<uint8_t> pvd(2048, 0);
  pvd[0] = 1;
  std::memcpy(pvd.data() + 1, "CD001", 5);
  pvd[6] = 1;
  pvd[80] = 100;
  pvd[87] = 100;
  ASSERT_TRUE(rec.Write(16, pvd));
  EXPECT_FALSE(e.IsBlank());
}

TEST(Speeds, DvdStreamingSizeAndFallback) {
  Recorder rec("dvd+r");
  TWriteEngine e(&rec.Drive());
  e.Profile();
  e.ReferenceSpeed = 1352.5390625f;
  e.UserFloatSpeed = 16;
  e.BlockCount = 1000;
  rec.ClearLog();
  ASSERT_TRUE(e.ApplyDVDSpeedSetting(-1));
  auto streaming = rec.Sent(0xB6);
  ASSERT_EQ(streaming.size(), 1u);
  const auto& p = streaming[0].dataOut;
  EXPECT_EQ(uint32_t(p[20]) << 24 | p[21] << 16 | p[22] << 8 | p[23], 22723u);

  // Both rotation values refused: SET CD SPEED with the same speed.
  rec.Faults({fenwix::test::SenseFault(0xB6, "05/24/00", 1, 0)});
  rec.ClearLog();
  ASSERT_TRUE(e.ApplyDVDSpeedSetting(0));
  streaming = rec.Sent(0xB6);
  ASSERT_EQ(streaming.size(), 2u);
  EXPECT_EQ(streaming[0].dataOut[0] & 0x18, 0x00);
  EXPECT_EQ(streaming[1].dataOut[0] & 0x18, 0x08);
  const auto speed = rec.Sent(0xBB);
  ASSERT_EQ(speed.size(), 1u);
  EXPECT_EQ(speed[0].cdb[4] << 8 | speed[0].cdb[5], 22723);
}

TEST(Speeds, DvdEndLbaWithoutPerformance) {
  Recorder rec("dvd+r");
  auto noPerformance = fenwix::test::SenseFault(0xAC, "05/24/00", 1, 0);
  noPerformance.cdbByte = 1;
  noPerformance.cdbValue = 0x10;
  rec.Faults({noPerformance});
  TWriteEngine e(&rec.Drive());
  e.Profile();
  e.FirstSectorIndex = 100;
  e.BlockCount = 1000;
  for (const auto& [end, sent] : {std::pair{-1, 0xFFFFFFFFu}, {0, 1100u}}) {
    rec.ClearLog();
    e.ApplyDVDSpeedSetting(end);
    const auto streaming = rec.Sent(0xB6);
    ASSERT_FALSE(streaming.empty());
    const auto& p = streaming[0].dataOut;
    EXPECT_EQ(uint32_t(p[8]) << 24 | p[9] << 16 | p[10] << 8 | p[11], sent) << end;
  }
}

TEST(Speeds, CdRequestAndLog) {
  Recorder rec("cd-r");
  TWriteEngine e(&rec.Drive());
  QStringList* log = fenwix::test::CaptureLog(e);
  e.Profile();
  e.ReferenceSpeed = 0;
  e.UserFloatSpeed = 48;
  rec.ClearLog();
  ASSERT_TRUE(e.ApplyCdSpeedSetting());
  const auto speed = rec.Sent(0xBB);
  ASSERT_FALSE(speed.empty());
  EXPECT_EQ(speed[0].cdb[4] << 8 | speed[0].cdb[5], 8891);
  // The request shows as the user's factor, not as 0.
  ASSERT_FALSE(log->isEmpty());
  EXPECT_TRUE(log->last().startsWith("Writing speed requested x48, effective x")) << log->last().toStdString();
}

}  // namespace
