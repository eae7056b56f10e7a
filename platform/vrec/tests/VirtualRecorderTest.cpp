#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/QelError.h"
#include "platform/clock/Clock.h"
#include "platform/scsi/VirtualScsiDevice.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualDrive.h"
#include "platform/vrec/VirtualRecorder.h"
#include "platform/vrec/tests/RecorderTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace fenwix::platform::vrec::test {
namespace {

TEST(VirtualRecorder, AnswersIdentityReadinessAndSense) {
  std::string folder = MakeDrive("dvdrw", "dvd+r");
  auto device = Open(folder);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->BusType(), "virtual");

  Reply inquiry = Send(*device, {0x12, 0, 0, 0, 36, 0}, {}, 96);
  ASSERT_TRUE(inquiry.Good());
  ASSERT_EQ(inquiry.data.size(), 36u);  // cut to the allocation length
  EXPECT_EQ(inquiry.data[0], 0x05);
  EXPECT_EQ(inquiry.data[4], 91);
  EXPECT_EQ(std::string(inquiry.data.begin() + 8, inquiry.data.begin() + 16), "QELVIRT ");

  Reply attention = Send(*device, kTur);
  EXPECT_EQ(attention.Code(), 0x062800u);
  EXPECT_EQ(attention.sense.size(), 18u);
  Reply sense = Send(*device, {0x03, 0, 0, 0, 18, 0}, {}, 18);
  ASSERT_TRUE(sense.Good());
  EXPECT_EQ(sense.data[2], 0x06);
  EXPECT_EQ(sense.data[12], 0x28);
  EXPECT_TRUE(Send(*device, kTur).Good());
  Reply clean = Send(*device, {0x03, 0, 0, 0, 18, 0}, {}, 18);
  EXPECT_EQ(clean.data[2], 0x00);

  Reply caps = Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0x01, 0x00, 0}, {}, 256);
  ASSERT_TRUE(caps.Good());
  EXPECT_EQ(Be(caps.data, 6, 2), 0u);  // no block descriptor in the 10-byte form
  EXPECT_EQ(caps.data[8], 0x2A);
  EXPECT_EQ(caps.data[8 + 3] & 0x11, 0x11);  // writes CD-R and DVD-R
  EXPECT_EQ(Be(caps.data, 8 + 30, 2), 6u);   // the DVD+R disc's write speeds
  EXPECT_EQ(Be(caps.data, 0, 2) + 2, caps.data.size());

  Reply changeable = Send(*device, {0x1A, 0, 0x45, 0, 255, 0}, {}, 255);
  ASSERT_TRUE(changeable.Good());
  EXPECT_EQ(changeable.data[3], 8);  // 6-byte form carries the block descriptor
  EXPECT_EQ(Be(changeable.data, 4 + 5, 3), 2048u);
  EXPECT_EQ(changeable.data[12], 0x05);
  EXPECT_EQ(changeable.data[14], 0xFF);

  Reply configuration = Send(*device, {0x46, 0x02, 0, 0x2B, 0, 0, 0, 0, 64, 0}, {}, 64);
  ASSERT_TRUE(configuration.Good());
  EXPECT_EQ(Be(configuration.data, 6, 2), 0x1Bu);
  ASSERT_EQ(configuration.data.size(), 8u + 8u);
  EXPECT_EQ(Be(configuration.data, 8, 2), 0x2Bu);
  EXPECT_EQ(configuration.data[10] & 1, 1);  // current
}

TEST(VirtualRecorder, ReportsTrayAndDiscAbsence) {
  std::string folder = MakeDrive("dvdrw", "");
  auto device = Open(folder);
  EXPECT_EQ(Send(*device, kTur).Code(), 0x023A01u);
  EXPECT_TRUE(Send(*device, {0x1B, 0, 0, 0, 0x02, 0}).Good());  // eject
  EXPECT_EQ(Send(*device, kTur).Code(), 0x023A02u);
  Reply events = Send(*device, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, {}, 8);
  ASSERT_TRUE(events.Good());
  EXPECT_EQ(events.data[5], 0x01);  // tray open, no medium
  EXPECT_TRUE(Send(*device, {0x1E, 0, 0, 0, 1, 0}).Good());
  EXPECT_EQ(Send(*device, {0x1B, 0, 0, 0, 0x03, 0}).Good(), true);       // load
  EXPECT_EQ(Send(*device, {0x1B, 0, 0, 0, 0x02, 0}).Code(), 0x055302u);  // locked
}

TEST(VirtualRecorder, ChecksEveryCdbStrictly) {
  std::string folder = MakeDrive("dvdrw", "dvd+r");
  auto device = Open(folder);
  ClearAttention(*device);
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> out;
    uint32_t code;
  } cases[] = {
      {"reserved opcode", {0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0x052000},
      {"READ(16)", {0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {}, 0x052000},
      {"short CDB", {0x51, 0, 0, 0, 0, 0}, {}, 0x052400},
      {"long CDB", {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0x052400},
      {"parameter list longer than the data",
       {0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0},
       std::vector<uint8_t>(52, 0),
       0x051A00},
      {"page 2Ah is not selectable",
       {0x55, 0x10, 0, 0, 0, 0, 0, 0, 12, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0x2A, 2, 0, 0},
       0x052600},
      {"unknown page", {0x5A, 0, 0x1C, 0, 0, 0, 0, 0, 255, 0}, {}, 0x052400},
      {"saved values", {0x5A, 0, 0xEA, 0, 0, 0, 0, 0, 255, 0}, {}, 0x053900},
      {"write off the NWA", Write10(16, 1), std::vector<uint8_t>(2048, 0), 0x052102},
      {"write length differs from the blocks", Write10(0, 2), std::vector<uint8_t>(2048, 0), 0x052400},
      {"GET EVENT STATUS not polled", {0x4A, 0, 0, 0, 0x10, 0, 0, 0, 8, 0}, {}, 0x052400},
  };
  for (const Case& c : cases) {
    Reply r = Send(*device, c.cdb, c.out, c.out.empty() ? 255 : 0);
    EXPECT_EQ(r.Code(), c.code) << c.what;
    EXPECT_EQ(r.status, 2) << c.what;
  }
  Reply info = Send(*device, kDiscInfo, {}, 255);
  EXPECT_EQ(info.data.size(), 34u);  // allocation length 34, buffer larger
}

struct CloseCase {
  const char* preset;
  const char* medium;
  bool multisessionPage;  // select page 05h with multisession 3 first
  uint8_t function;
  int discStatus, sessions, lastTrack;
  int64_t nextWritable;  // -1: none
};

class SessionClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(SessionClose, LeavesTheStateARealDiscReports) {
  const CloseCase& c = GetParam();
  auto device = Open(MakeDrive(c.preset, c.medium));
  ClearAttention(*device);
  if (c.multisessionPage) {
    bool cd = std::string(c.medium).rfind("cd", 0) == 0;
    ASSERT_TRUE(ModeSelect(*device, Page05(cd ? 1 : 0, cd ? 4 : 5, 8, 3)).Good());
  }
  std::vector<uint8_t> data = Pattern(100, 3);
  ASSERT_TRUE(Send(*device, Write10(0, 100), data).Good());
  Reply open = Send(*device, kDiscInfo, {}, 34);
  EXPECT_EQ(open.data[2] & 3, 1);         // incomplete
  EXPECT_EQ((open.data[2] >> 2) & 3, 1);  // last session incomplete
  ASSERT_TRUE(Send(*device, Close(c.function, 1)).Good());

  Reply info = Send(*device, kDiscInfo, {}, 34);
  EXPECT_EQ(info.data[2] & 3, c.discStatus);
  EXPECT_EQ((info.data[2] >> 2) & 3, c.discStatus == 2 ? 3 : 0);  // the next session is empty
  EXPECT_EQ(info.data[4], c.sessions);
  EXPECT_EQ(info.data[6], c.lastTrack);
  Reply first = Send(*device, TrackInfo(1), {}, 48);
  EXPECT_EQ(Be(first.data, 24, 4), 100u);  // track size
  EXPECT_EQ(first.data[7] & 1, 0);         // closed: no NWA
  Reply last = Send(*device, TrackInfo(0xFF), {}, 48);
  EXPECT_EQ(last.data[7] & 1, c.nextWritable >= 0 ? 1 : 0);
  if (c.nextWritable >= 0) {
    EXPECT_EQ(Be(last.data, 12, 4), uint32_t(c.nextWritable));
    EXPECT_EQ(last.data[3], 2);  // in session 2
  }
  Reply back = Send(*device, Read10(0, 100), {}, 100 * kSectorBytes);
  ASSERT_TRUE(back.Good());
  EXPECT_EQ(back.data, data);
  EXPECT_EQ(Send(*device, Read10(100, 1), {}, 2048).Code(), 0x052100u);
  if (c.nextWritable < 0) {
    EXPECT_EQ(Send(*device, Write10(200, 1), Pattern(1, 0)).Code(), 0x052102u);
  }
}

INSTANTIATE_TEST_SUITE_P(Media, SessionClose,
                         ::testing::Values(CloseCase{"dvdrw", "dvd+r", false, 2, 1, 2, 2, 112 + 2048},
                                           CloseCase{"dvdrw", "dvd+r", false, 6, 2, 1, 1, -1},
                                           CloseCase{"dvdrw", "dvd+r-dl", false, 2, 1, 2, 2, 112 + 2048},
                                           CloseCase{"dvdrw", "dvd-r", false, 2, 2, 1, 1, -1},
                                           CloseCase{"dvdrw", "dvd-r", true, 2, 1, 2, 2, 112 + 28672},
                                           CloseCase{"cdrw", "cd-r", true, 2, 1, 2, 2, 100 + 11400},
                                           CloseCase{"cdrw", "cd-r", false, 2, 2, 1, 1, -1},
                                           CloseCase{"bd", "bd-r", false, 2, 1, 2, 2, 128},
                                           CloseCase{"bd", "bd-r", false, 6, 2, 1, 1, -1}));

// The close disc that follows a closed session: a finalising close of the appendable
// disc finalises it; on CD and DVD-R an empty session closes with GOOD; a finalise of
// a finalised disc is refused.
TEST(VirtualRecorder, FinalisesAfterAClosedSession) {
  const struct {
    const char* preset;
    const char* medium;
    uint8_t finalise;  // the close disc function
    bool cd;
  } cases[] = {{"bd", "bd-r", 6, false},
               {"dvdrw", "dvd+r", 5, false},
               {"dvdrw", "dvd+r", 6, false},
               {"dvdrw", "dvd-r", 2, false},
               {"cdrw", "cd-r", 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.medium) + " function " + std::to_string(c.finalise));
    auto device = Open(MakeDrive(c.preset, c.medium));
    ClearAttention(*device);
    const bool byPage = c.finalise == 2;
    if (byPage) {
      ASSERT_TRUE(ModeSelect(*device, Page05(c.cd ? 1 : 0, c.cd ? 4 : 5, 8, 3)).Good());
    }
    ASSERT_TRUE(Send(*device, Write10(0, 64), Pattern(64, 5)).Good());
    ASSERT_TRUE(Send(*device, Close(1, 1)).Good());
    ASSERT_TRUE(Send(*device, Close(2, 0)).Good());
    ASSERT_EQ(Send(*device, kDiscInfo, {}, 34).data[2] & 3, 1);  // appendable
    if (byPage) {                                                // no next session: the close session finalises
      ASSERT_TRUE(ModeSelect(*device, Page05(c.cd ? 1 : 0, c.cd ? 4 : 5, 8, 0)).Good());
    }
    ASSERT_TRUE(Send(*device, Close(c.finalise, 0)).Good());
    Reply info = Send(*device, kDiscInfo, {}, 34);
    EXPECT_EQ(info.data[2] & 3, 2);
    EXPECT_EQ((info.data[2] >> 2) & 3, 3);
    EXPECT_EQ(info.data[4], 1);  // one session, no empty one after it
    EXPECT_EQ(info.data[6], 1);
    if (byPage) {
      EXPECT_TRUE(Send(*device, Close(2, 0)).Good());
    } else {
      EXPECT_EQ(Send(*device, Close(c.finalise, 0)).Code(), 0x052C00u);
    }
  }
}

// Disc-at-once on DVD-R: the flush after the write into the reserved track pads the
// reservation, closes the track and finalises the disc; one before any write changes
// nothing.
TEST(VirtualRecorder, DvdRDiscAtOnceEndsOnTheFlush) {
  auto device = Open(MakeDrive("dvdrw", "dvd-r"));
  ClearAttention(*device);
  ASSERT_TRUE(ModeSelect(*device, Page05(2, 5, 8, 0)).Good());
  ASSERT_TRUE(Send(*device, {0x53, 0, 0, 0, 0, 0, 0, 0, 100, 0}).Good());  // 112 in whole ECC blocks
  const std::vector<uint8_t> sync = {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(Send(*device, sync).Good());
  EXPECT_EQ(Send(*device, kDiscInfo, {}, 34).data[2] & 3, 0);
  std::vector<uint8_t> data = Pattern(100, 4);
  ASSERT_TRUE(Send(*device, Write10(0, 100), data).Good());
  EXPECT_EQ(Send(*device, kDiscInfo, {}, 34).data[2] & 3, 1);
  ASSERT_TRUE(Send(*device, sync).Good());
  Reply info = Send(*device, kDiscInfo, {}, 34);
  EXPECT_EQ(info.data[2] & 3, 2);
  EXPECT_EQ(info.data[4], 1);
  EXPECT_EQ(info.data[6], 1);
  Reply track = Send(*device, TrackInfo(1), {}, 48);
  EXPECT_EQ(track.data[7] & 1, 0);  // closed
  EXPECT_EQ(Be(track.data, 24, 4), 112u);
  EXPECT_EQ(Send(*device, Read10(0, 100), {}, 100 * kSectorBytes).data, data);
  EXPECT_EQ(Send(*device, Read10(100, 12), {}, 12 * kSectorBytes).data, std::vector<uint8_t>(12 * kSectorBytes, 0));
  EXPECT_EQ(Send(*device, Write10(112, 1), Pattern(1, 0)).Code(), 0x052102u);
}

// A DVD-RW quick-formatted for restricted overwrite reads its unwritten sectors as
// zeros, is written in place, and takes CLOSE TRACK/SESSION as a no-op.
TEST(VirtualRecorder, RestrictedOverwriteReadsZerosAndAcceptsClose) {
  auto device = Open(MakeDrive("dvdrw", "dvd-rw"));
  ClearAttention(*device);
  std::vector<uint8_t> list = {0, 0x02, 0, 8, 0, 0x23, 0x12, 0x80, 0x15 << 2, 0, 0, 16};
  ASSERT_TRUE(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, list).Good());
  Reply zeros = Send(*device, Read10(16, 16), {}, 16 * kSectorBytes);
  ASSERT_TRUE(zeros.Good()) << std::hex << zeros.Code();
  EXPECT_EQ(zeros.data, std::vector<uint8_t>(16 * kSectorBytes, 0));
  std::vector<uint8_t> data = Pattern(16, 6);
  ASSERT_TRUE(Send(*device, Write10(4096, 16), data).Good());
  for (uint8_t function : {1, 2, 3}) EXPECT_TRUE(Send(*device, Close(function, 1)).Good()) << int(function);
  EXPECT_EQ(Send(*device, Read10(4096, 16), {}, 16 * kSectorBytes).data, data);
  EXPECT_EQ(Send(*device, kDiscInfo, {}, 34).data[2] & 3, 2);
}

TEST(VirtualRecorder, ClosesTracksAndReservesOne) {
  auto device = Open(MakeDrive("dvdrw", "dvd-r"));
  ClearAttention(*device);
  ASSERT_TRUE(Send(*device, {0x53, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0}).Good());  // 1000 blocks
  Reply reserved = Send(*device, TrackInfo(1), {}, 48);
  EXPECT_EQ(reserved.data[6] & 0x80, 0x80);
  EXPECT_EQ(Be(reserved.data, 24, 4), 1008u);  // whole ECC blocks
  EXPECT_EQ(Send(*device, {0x53, 0, 0, 0, 0, 0, 0, 0, 16, 0}).Code(), 0x052C00u);
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 1)).Good());
  // The invisible track starts after the 16-block link, and FFh names it, not the
  // reservation, though both take writes.
  Reply invisible = Send(*device, TrackInfo(0xFF), {}, 48);
  EXPECT_EQ(invisible.data[2], 2);
  EXPECT_EQ(Be(invisible.data, 8, 4), 1024u);
  EXPECT_EQ(Be(invisible.data, 12, 4), 1024u);
  EXPECT_EQ(Send(*device, TrackInfo(1), {}, 48).data[7] & 1, 1);
  EXPECT_EQ(Send(*device, Write10(1008, 16), Pattern(16, 2)).Code(), 0x052102u);  // the link
  ASSERT_TRUE(Send(*device, Write10(1024, 16), Pattern(16, 2)).Good());
  EXPECT_EQ(Send(*device, {0x53, 0, 0, 0, 0, 0, 0, 0, 16, 0}).Code(), 0x052C00u);
  ASSERT_TRUE(Send(*device, Close(1, 1)).Good());
  EXPECT_EQ(Be(Send(*device, TrackInfo(1), {}, 48).data, 24, 4), 1008u);  // a closed reservation keeps its size
  ASSERT_TRUE(Send(*device, Close(1, 2)).Good());
  Reply info = Send(*device, kDiscInfo, {}, 34);
  EXPECT_EQ(info.data[6], 3);  // reserved, closed, and a new invisible track
  Reply third = Send(*device, TrackInfo(3), {}, 48);
  EXPECT_EQ(Be(third.data, 8, 4), 1056u);
}

TEST(VirtualRecorder, ValidatesWriteParametersForTheMedium) {
  auto device = Open(MakeDrive("dvdrw", "dvd-r"));
  ClearAttention(*device);
  EXPECT_EQ(ModeSelect(*device, Page05(1, 5, 8, 0)).Code(), 0x052600u);           // TAO on DVD-R
  EXPECT_EQ(ModeSelect(*device, Page05(0, 5, 10, 0)).Code(), 0x052600u);          // block type
  EXPECT_EQ(ModeSelect(*device, Page05(0, 5, 8, 0, 0, true)).Code(), 0x052600u);  // FP, no size
  EXPECT_TRUE(ModeSelect(*device, Page05(0, 5, 8, 0, 16, true)).Good());
  EXPECT_TRUE(ModeSelect(*device, Page05(2, 5, 8, 0)).Good());
  Reply page = Send(*device, {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
  EXPECT_EQ(page.data[8 + 2] & 0x0F, 2);

  auto log = RecorderOf(*device)->CommandLog();
  ASSERT_GE(log.size(), 5u);
  const CommandRecord& select = log[log.size() - 2];
  EXPECT_EQ(select.cdb[0], 0x55);
  ASSERT_EQ(select.dataOut.size(), 8u + 0x34);
  EXPECT_EQ(select.dataOut[8 + 2], 2);
}

// A handle's command log keeps the newest commands, not one record for every command
// of a long write.
TEST(VirtualRecorder, TheCommandLogKeepsTheNewestCommands) {
  auto device = Open(MakeDrive("bd", "bd-r"));
  ClearAttention(*device);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(Send(*device, kTur).Good());
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 3)).Good());
  const auto log = RecorderOf(*device)->CommandLog();
  EXPECT_LE(log.size(), 4096u);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().cdb[0], 0x2A);
  EXPECT_EQ(log.back().dataOutSize, 16u * 2048);
}

TEST(VirtualRecorder, SnapsSpeedsAndShowsThemInPage2A) {
  auto device = Open(MakeDrive("dvdrw", "dvd+r"));
  ClearAttention(*device);
  ASSERT_TRUE(Send(*device, {0xBB, 0, 0xFF, 0xFF, 0x13, 0x88, 0, 0, 0, 0, 0, 0}).Good());  // 5000 kB/s
  Reply caps = Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
  EXPECT_EQ(Be(caps.data, 8 + 28, 2), 3324u);  // 2.4x, the fastest not above the request
  std::vector<uint8_t> stream(28, 0);
  stream[11] = 0xFF;                                        // end LBA
  stream[15] = 0xFF, stream[19] = 0xE8, stream[18] = 0x03;  // read 255 kB in 1000 ms
  stream[22] = 0x2B, stream[23] = 0x48;                     // write 11080 kB
  stream[26] = 0x03, stream[27] = 0xE8;                     // in 1000 ms
  ASSERT_TRUE(Send(*device, {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}, stream).Good());
  caps = Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
  EXPECT_EQ(Be(caps.data, 8 + 28, 2), 11080u);  // 8x
  Reply speeds = Send(*device, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x03, 0}, {}, 255);
  ASSERT_TRUE(speeds.Good());
  EXPECT_EQ(speeds.data.size(), 8u + 2 * 16);     // cut to the descriptor count
  EXPECT_EQ(Be(speeds.data, 8 + 12, 4), 22160u);  // the disc's 16x, under the drive's 24x
}

TEST(VirtualRecorder, ImmediateBlankShowsProgressOnTheVirtualClock) {
  VirtualClock clock;
  ScopedClock installed(clock);
  std::string folder = MakeDrive("cdrw", "cd-rw");
  FaultRule shape;
  shape.action = FaultAction::LongOperation;
  shape.operation = "blank";
  shape.durationMs = 40000;
  shape.sense.sksv = true;
  SaveFaultRules({shape}, DriveFiles{folder}.Faults());
  auto device = Open(folder);
  ClearAttention(*device);
  ASSERT_TRUE(Send(*device, Write10(0, 10), Pattern(10, 5)).Good());
  ASSERT_TRUE(Send(*device, {0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
  clock.Advance(10000);
  Reply busy = Send(*device, kTur);
  EXPECT_EQ(busy.Code(), 0x020407u);
  EXPECT_EQ(busy.sense[15], 0x80);
  EXPECT_EQ(Be(busy.sense, 16, 2), 16384u);  // a quarter done
  EXPECT_EQ(Send(*device, kDiscInfo, {}, 34).Code(), 0x020407u);
  Reply progress = Send(*device, {0x03, 0, 0, 0, 18, 0}, {}, 18);
  EXPECT_EQ(progress.data[12], 0x04);
  clock.Advance(30000);
  EXPECT_TRUE(Send(*device, kTur).Good());
  Reply info = Send(*device, kDiscInfo, {}, 34);
  EXPECT_EQ(info.data[2] & 0x13, 0x10);  // erasable and blank
}

TEST(VirtualRecorder, FormatsDvdPlusRwInTheBackground) {
  auto device = Open(MakeDrive("dvdrw", "dvd+rw"));
  ClearAttention(*device);
  EXPECT_EQ(Send(*device, Write10(0, 1), Pattern(1, 0)).Code(), 0x053005u);
  Reply capacities = Send(*device, {0x23, 0, 0, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
  ASSERT_TRUE(capacities.Good());
  EXPECT_EQ(capacities.data[3], 16);
  EXPECT_EQ(capacities.data[8], 1);  // unformatted
  EXPECT_EQ(capacities.data[16] >> 2, 0x26);
  std::vector<uint8_t> list = {0, 0x02, 0, 8, 0, 0x23, 0x05, 0x40, 0x26 << 2, 0, 0, 0};
  ASSERT_TRUE(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, list).Good());
  Reply info = Send(*device, kDiscInfo, {}, 34);
  EXPECT_EQ(info.data[2] & 3, 2);
  EXPECT_EQ(info.data[7] & 3, 3);  // background format complete
  std::vector<uint8_t> data = Pattern(32, 9);
  ASSERT_TRUE(Send(*device, Write10(5000, 32), data).Good());
  EXPECT_EQ(Send(*device, Read10(5000, 32), {}, 32 * kSectorBytes).data, data);
  EXPECT_EQ(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, std::vector<uint8_t>{0, 0x02, 0, 8}).Code(), 0x051A00u);
}

TEST(VirtualRecorder, AcceptsACueSheetAndWritesFromTheLeadInPregap) {
  auto device = Open(MakeDrive("cdrw", "cd-r"));
  ClearAttention(*device);
  ASSERT_TRUE(ModeSelect(*device, Page05(2, 4, 8, 0)).Good());
  std::vector<uint8_t> cue = {0x41, 0x00, 0x00, 0x14, 0, 0, 0, 0,    // lead-in
                              0x41, 0x01, 0x00, 0x10, 0, 0, 0, 0,    // pregap from -150
                              0x41, 0x01, 0x01, 0x10, 0, 0, 2, 0,    // track 1 at 0
                              0x41, 0xAA, 0x01, 0x14, 0, 0, 2, 50};  // lead-out at 50
  std::vector<uint8_t> badOrder = cue;
  std::swap_ranges(badOrder.begin() + 16, badOrder.begin() + 24, badOrder.begin() + 24);
  EXPECT_EQ(Send(*device, {0x5D, 0, 0, 0, 0, 0, 0, 0, 32, 0}, badOrder).Code(), 0x052600u);
  ASSERT_TRUE(Send(*device, {0x5D, 0, 0, 0, 0, 0, 0, 0, 32, 0}, cue).Good());
  EXPECT_EQ(Send(*device, Write10(0, 1), Pattern(1, 0)).Code(), 0x052102u);
  ASSERT_TRUE(Send(*device, Write10(-150, 150), std::vector<uint8_t>(150 * kSectorBytes, 0)).Good());
  std::vector<uint8_t> data = Pattern(50, 4);
  ASSERT_TRUE(Send(*device, Write10(0, 50), data).Good());
  ASSERT_TRUE(Send(*device, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
  Reply info = Send(*device, kDiscInfo, {}, 34);
  EXPECT_EQ(info.data[2] & 3, 2);
  Reply toc = Send(*device, {0x43, 0, 0, 0, 0, 0, 0, 0, 100, 0}, {}, 100);
  ASSERT_TRUE(toc.Good());
  EXPECT_EQ(toc.data.size(), 4u + 2 * 8);
  EXPECT_EQ(Be(toc.data, 12 + 4, 4), 50u);  // lead-out
  EXPECT_EQ(Send(*device, Read10(0, 50), {}, 50 * kSectorBytes).data, data);
}

TEST(VirtualRecorder, ReportsAtipAndDiscStructures) {
  auto cd = Open(MakeDrive("cdrw", "cd-r"));
  ClearAttention(*cd);
  Reply info = Send(*cd, kDiscInfo, {}, 34);
  EXPECT_EQ(std::vector<uint8_t>(info.data.begin() + 17, info.data.begin() + 20), (std::vector<uint8_t>{97, 26, 66}));
  EXPECT_EQ(std::vector<uint8_t>(info.data.begin() + 21, info.data.begin() + 24), (std::vector<uint8_t>{79, 59, 74}));
  Reply atip = Send(*cd, {0x43, 0, 4, 0, 0, 0, 0, 0, 28, 0}, {}, 28);
  ASSERT_TRUE(atip.Good());
  EXPECT_EQ(atip.data[6] & 0x40, 0);  // CD-R, not CD-RW
  EXPECT_EQ(std::vector<uint8_t>(atip.data.begin() + 8, atip.data.begin() + 11), (std::vector<uint8_t>{97, 26, 66}));
  EXPECT_EQ(std::vector<uint8_t>(atip.data.begin() + 12, atip.data.begin() + 15), (std::vector<uint8_t>{79, 59, 74}));
  EXPECT_EQ(Send(*cd, {0x43, 0, 0, 0, 0, 0, 0, 0, 100, 0}, {}, 100).Code(), 0x052400u);  // blank: no TOC

  auto dvd = Open(MakeDrive("bd", "dvd+r"));
  ClearAttention(*dvd);
  Reply physical = Send(*dvd, {0xAD, 0, 0, 0, 0, 0, 0, 0x00, 0x80, 0x04, 0, 0}, {}, 0x8004);
  ASSERT_TRUE(physical.Good());
  EXPECT_EQ(physical.data.size(), 2052u);
  EXPECT_EQ(physical.data[4], 0x00);  // blank: DVD-ROM book, and already the ADIP's identity
  EXPECT_EQ(std::string(physical.data.begin() + 23, physical.data.begin() + 34), "QELPLUSRR01");
  Reply adip = Send(*dvd, {0xAD, 0, 0, 0, 0, 0, 0, 0x11, 0x01, 0x04, 0, 0}, {}, 0x104);
  ASSERT_TRUE(adip.Good());
  EXPECT_EQ(std::string(adip.data.begin() + 23, adip.data.begin() + 34), "QELPLUSRR01");
  EXPECT_EQ(Send(*dvd, {0xAD, 1, 0, 0, 0, 0, 0, 0x00, 0x80, 0x04, 0, 0}, {}, 0x8004).Code(), 0x053002u);
  Reply rpc = Send(*dvd, {0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x08, 0}, {}, 8);
  ASSERT_TRUE(rpc.Good());
  EXPECT_EQ(rpc.data[6], 1);  // RPC II

  auto bd = Open(MakeDrive("bd", "bd-r"));
  ClearAttention(*bd);
  Reply di = Send(*bd, {0xAD, 1, 0, 0, 0, 0, 0, 0x00, 0x80, 0x04, 0, 0}, {}, 0x8004);
  ASSERT_TRUE(di.Good());
  EXPECT_EQ(std::string(di.data.begin() + 4, di.data.begin() + 6), "DI");
  EXPECT_EQ(di.data[16], 0x11);
  EXPECT_EQ(std::string(di.data.begin() + 12, di.data.begin() + 15), "BDR");
}

FENWIX_CHILD_ROLE(vrec_write_track) {
  auto device = OpenScsiDevice(args.at(0), DeviceOpenMode::Shared);
  if (!device) return 10;
  Send(*device, kTur);  // the unit attention
  if (!Send(*device, Write10(0, 64), Pattern(64, 7)).Good()) return 11;
  if (!Send(*device, Close(1, 1)).Good()) return 12;
  return 0;
}

FENWIX_CHILD_ROLE(vrec_open_exclusive) {
  std::string error;
  auto exclusive = OpenScsiDevice(args.at(0), DeviceOpenMode::Exclusive, &error);
  auto shared = OpenScsiDevice(args.at(0), DeviceOpenMode::Shared);
  return (exclusive ? 1 : 0) + (shared ? 0 : 2) + (error.find("in use") != std::string::npos ? 0 : 4);
}

TEST(VirtualRecorder, SharesTheDiscBetweenProcesses) {
  std::string folder = MakeDrive("dvdrw", "dvd+r");
  EXPECT_EQ(fenwix::test::StartChild("vrec_write_track", {folder}).Wait(), 0);
  auto device = OpenScsiDevice(folder, DeviceOpenMode::Exclusive);
  ASSERT_TRUE(device);
  Reply back = Send(*device, Read10(0, 64), {}, 64 * kSectorBytes);
  ASSERT_TRUE(back.Good());
  EXPECT_EQ(back.data, Pattern(64, 7));
  EXPECT_EQ(Send(*device, kDiscInfo, {}, 34).data[6], 2);
  EXPECT_EQ(fenwix::test::StartChild("vrec_open_exclusive", {folder}).Wait(), 0);
  device.reset();
  auto again = OpenScsiDevice(folder, DeviceOpenMode::Exclusive);
  EXPECT_TRUE(again);
}

// As a real drive's door is unlocked when its last opener goes, a tray lock lasts no
// longer than the opener that set it: it holds while the program runs, and goes when it
// closes the drive or is killed.
TEST(VirtualRecorder, ATrayLockGoesWithItsOpener) {
  std::string folder = MakeDrive("dvdrw", "dvd+r");
  {
    auto device = Open(folder);
    ClearAttention(*device);
    ASSERT_TRUE(Send(*device, {0x1E, 0, 0, 0, 1, 0}).Good());
    auto other = Open(folder);
    EXPECT_EQ(Send(*other, {0x1B, 0, 0, 0, 0x02, 0}).Code(), 0x055302u);
  }
  EXPECT_FALSE(ReadDriveState(folder).locked);

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto device = OpenScsiDevice(folder, DeviceOpenMode::Shared);
    const char locked = device && Send(*device, {0x1E, 0, 0, 0, 1, 0}).Good();
    if (::write(pipeFds[1], &locked, 1) != 1) ::_exit(5);
    ::pause();
    ::_exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(pipeFds[0], &locked, 1), 1);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ASSERT_TRUE(locked);
  EXPECT_TRUE(ReadDriveState(folder).locked);
  EXPECT_THROW(EjectTray(folder), EQelIoError);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(ReadDriveState(folder).locked);
  EjectTray(folder);
  EXPECT_TRUE(ReadDriveState(folder).trayOpen);
}

}  // namespace
}  // namespace fenwix::platform::vrec::test

namespace fenwix::platform::vrec::test {
namespace {

// Fields that MMC lays out and the drive layer reads: BUF in page 2Ah byte 4, the
// block length of the BD-RE 31h format, no invisible track on a random-access disc,
// no last recorded address on an unwritten one.
TEST(VirtualRecorder, FieldsWhereMmcPutsThem) {
  std::string folder = MakeDrive("bd", "dvd-ram");
  auto device = Open(folder);
  ClearAttention(*device);
  Reply caps = Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
  ASSERT_TRUE(caps.Good());
  EXPECT_EQ(caps.data[8 + 4] & 0x80, 0x80) << "BUF";
  EXPECT_EQ(caps.data[8 + 5] & 0x80, 0x00) << "no bar code";

  EXPECT_EQ(Send(*device, {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 48, 0}, {}, 48).Code(), 0x052400u);
  Reply track = Send(*device, {0x52, 1, 0, 0, 0, 1, 0, 0, 48, 0}, {}, 48);
  ASSERT_TRUE(track.Good());
  EXPECT_EQ(track.data[7] & 2, 0) << "LRA_V on an unwritten disc";
  EXPECT_EQ(Be(track.data, 28, 4), 0u);
  ASSERT_TRUE(Send(*device, Write10(0, 16), Pattern(16, 3)).Good());
  track = Send(*device, {0x52, 1, 0, 0, 0, 1, 0, 0, 48, 0}, {}, 48);
  EXPECT_EQ(track.data[7] & 2, 2);
  EXPECT_EQ(Be(track.data, 28, 4), 15u);

  InsertMedium(folder, "bd-re");
  ClearAttention(*device);
  Reply list = Send(*device, {0x23, 0, 0, 0, 0, 0, 0, 0x01, 0, 0}, {}, 256);
  ASSERT_TRUE(list.Good());
  bool found = false;
  for (size_t at = 12; at + 8 <= list.data.size() && at < 4 + size_t(list.data[3]); at += 8)
    if (list.data[at + 4] >> 2 == 0x31) {
      found = true;
      EXPECT_EQ(Be(list.data, at + 5, 3), 2048u);
    }
  EXPECT_TRUE(found);
}

TEST(VirtualRecorder, LockedTrayTakesNoOtherDisc) {
  std::string folder = MakeDrive("dvdrw", "dvd+r");
  auto device = Open(folder);
  ClearAttention(*device);
  ASSERT_TRUE(Send(*device, {0x1E, 0, 0, 0, 1, 0}).Good());
  EXPECT_THROW(InsertMedium(folder, "dvd-r"), EQelIoError);
  EXPECT_EQ(ReadDriveState(folder).medium, "dvd+r");
  ASSERT_TRUE(Send(*device, {0x1E, 0, 0, 0, 0, 0}).Good());
  InsertMedium(folder, "dvd-r");
  EXPECT_EQ(ReadDriveState(folder).medium, "dvd-r");
}

}  // namespace
}  // namespace fenwix::platform::vrec::test

namespace fenwix::platform::vrec::test {
namespace {

// Five sessions of 100 blocks: each starts after the last one's end in whole ECC
// blocks plus the DVD+R closure, or the DVD-R border zone (the first one 28 672, later
// ones 16 384).
// READ CAPACITY and the TOC see closed sessions only; FFh gives the free space left.
TEST(VirtualRecorder, MultisessionDvdLayouts) {
  const struct {
    const char* medium;
    std::vector<uint32_t> starts;
  } cases[] = {{"dvd+r", {0, 2160, 4320, 6480, 8640}}, {"dvd-r", {0, 28784, 45280, 61776, 78272}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    auto device = Open(MakeDrive("dvdrw", c.medium));
    ClearAttention(*device);
    const bool minus = std::string(c.medium) == "dvd-r";
    if (minus) {
      ASSERT_TRUE(ModeSelect(*device, Page05(0, 5, 8, 3)).Good());
    }
    const uint32_t capacity = minus ? 2297888 : 2295104;
    for (size_t i = 0; i < c.starts.size(); ++i) {
      Reply invisible = Send(*device, TrackInfo(0xFF), {}, 48);
      ASSERT_TRUE(invisible.Good());
      EXPECT_EQ(Be(invisible.data, 8, 4), c.starts[i]) << "session " << i + 1;
      EXPECT_EQ(Be(invisible.data, 16, 4), capacity - c.starts[i]);
      EXPECT_EQ(invisible.data[7] & 2, 0);  // nothing recorded: no last recorded address
      ASSERT_TRUE(Send(*device, Write10(c.starts[i], 100), Pattern(100, uint8_t(i))).Good());
      // The open session is not in the capacity yet.
      const uint32_t closedEnd = i == 0 ? 0 : c.starts[i - 1] + 100 - 1;
      EXPECT_EQ(Be(Send(*device, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8).data, 0, 4), closedEnd);
      ASSERT_TRUE(Send(*device, Close(1, uint8_t(i + 1))).Good());
      if (i == 0) {  // a closed track of an open session: still no TOC
        EXPECT_EQ(Send(*device, {0x43, 0, 0, 0, 0, 0, 0, 0, 100, 0}, {}, 100).Code(), 0x052400u);
      }
      Reply track = Send(*device, TrackInfo(uint8_t(i + 1)), {}, 48);
      EXPECT_EQ(track.data[6] & 0xA0, minus ? 0x20 : 0x80);  // incremental, or DVD+R's RT
      ASSERT_TRUE(Send(*device, Close(2, 0)).Good());
    }
    EXPECT_EQ(Be(Send(*device, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8).data, 0, 4), c.starts.back() + 99);
    Reply session = Send(*device, {0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, {}, 12);
    ASSERT_TRUE(session.Good());
    EXPECT_EQ(session.data[3], 5);
    EXPECT_EQ(Be(session.data, 8, 4), c.starts.back());
    Reply info = Send(*device, kDiscInfo, {}, 34);
    EXPECT_EQ(info.data[4], 6);  // five closed and the empty sixth
    EXPECT_EQ(Send(*device, Read10(c.starts[3], 100), {}, 100 * kSectorBytes).data, Pattern(100, 3));
  }
}

// Blank discs as real drives report them: a DVD+RW before its format has an empty
// session and one invisible incremental track over the disc, no capacity and no TOC;
// DVD-RAM says "others"; a blank DVD answers book type 00h until a session is closed,
// then its own with the version; the structure list names what the disc answers.
TEST(VirtualRecorder, BlankDiscStates) {
  auto plusRw = Open(MakeDrive("dvdrw", "dvd+rw"));
  ClearAttention(*plusRw);
  Reply info = Send(*plusRw, kDiscInfo, {}, 34);
  EXPECT_EQ(info.data[2] & 0x0F, 0x00);  // blank, last session empty
  EXPECT_EQ(info.data[7] & 0x20, 0);     // no URU unless asked
  Reply track = Send(*plusRw, TrackInfo(1), {}, 48);
  EXPECT_EQ(track.data[6] & 0x60, 0x60);  // blank, incremental
  EXPECT_EQ(Be(track.data, 16, 4), 2295104u);
  EXPECT_EQ(Be(Send(*plusRw, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8).data, 0, 4), 0u);
  EXPECT_EQ(Send(*plusRw, {0x43, 0, 0, 0, 0, 0, 0, 0, 100, 0}, {}, 100).Code(), 0x052400u);

  auto ram = Open(MakeDrive("dvdrw", "dvd-ram"));
  ClearAttention(*ram);
  EXPECT_EQ(Send(*ram, kDiscInfo, {}, 34).data[2] & 3, 3);

  auto dl = Open(MakeDrive("dvdrw", "dvd+r-dl"));
  ClearAttention(*dl);
  const std::vector<uint8_t> physical = {0xAD, 0, 0, 0, 0, 0, 0, 0x00, 0x08, 0x04, 0, 0};
  Reply blank = Send(*dl, physical, {}, 0x804);
  EXPECT_EQ(blank.data[4], 0x00);
  EXPECT_EQ(blank.data[6] & 0x70, 0x30);  // two layers, opposite track path
  Reply list = Send(*dl, {0xAD, 0, 0, 0, 0, 0, 0, 0xFF, 0x01, 0x00, 0, 0}, {}, 256);
  ASSERT_TRUE(list.Good());
  std::vector<uint8_t> formats;
  for (size_t at = 4; at + 4 <= list.data.size(); at += 4) formats.push_back(list.data[at]);
  EXPECT_EQ(formats, (std::vector<uint8_t>{0x00, 0x01, 0x04, 0x11, 0x20, 0xFF}));
  EXPECT_EQ(Send(*dl, {0xAD, 0, 0, 0, 0, 0, 0, 0x0E, 0x01, 0x00, 0, 0}, {}, 256).Code(), 0x052400u);
  Reply boundary = Send(*dl, {0xAD, 0, 0, 0, 0, 0, 0, 0x20, 0, 12, 0, 0}, {}, 12);
  ASSERT_TRUE(boundary.Good());
  EXPECT_EQ(boundary.data[4] & 0x80, 0);  // still to be set
  EXPECT_EQ(Be(boundary.data, 8, 4), 4173824u / 2);
  ASSERT_TRUE(Send(*dl, Write10(0, 16), Pattern(16, 1)).Good());
  EXPECT_EQ(Send(*dl, {0xAD, 0, 0, 0, 0, 0, 0, 0x20, 0, 12, 0, 0}, {}, 12).data[4] & 0x80, 0x80);
  ASSERT_TRUE(Send(*dl, Close(1, 1)).Good());
  ASSERT_TRUE(Send(*dl, Close(2, 0)).Good());
  EXPECT_EQ(Send(*dl, physical, {}, 0x804).data[4], 0xE1);  // DVD+R DL book, version 1
}

// A BD-R formatted with spare areas: the offered sizes (the 32h descriptors with
// parameter 0: default, larger and smaller spares, the user areas real single-layer
// discs list in published drive replies), the user area a format with parameter 0 and
// one of those sizes leaves in READ CAPACITY terms, track information and speed
// descriptors, and the pseudo-overwrite feature and resources it brings.
TEST(VirtualRecorder, BdRFormatWithSpareAreas) {
  auto device = Open(MakeDrive("bd", "bd-r"));
  ClearAttention(*device);
  const std::vector<uint8_t> pow = {0x46, 2, 0, 0x38, 0, 0, 0, 0, 64, 0};
  EXPECT_EQ(Send(*device, pow, {}, 64).data[8 + 2] & 1, 0);  // not current on a plain disc
  EXPECT_EQ(Send(*device, {0x51, 2, 0, 0, 0, 0, 0, 0, 16, 0}, {}, 16).Code(), 0x052400u);
  Reply caps = Send(*device, {0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, {}, 252);
  ASSERT_TRUE(caps.Good());
  ASSERT_EQ(caps.data[3], 5 * 8);
  EXPECT_EQ(Be(caps.data, 4, 4), 12219392u);
  EXPECT_EQ(caps.data[8], 1);  // unformatted
  const struct {
    uint32_t blocks;
    uint8_t type;
    uint32_t parameter;
  } offered[] = {{11826176, 0x00, 0x3000}, {11826176, 0x32, 0}, {5796864, 0x32, 0}, {12088320, 0x32, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Be(caps.data, 12 + 8 * i, 4), offered[i].blocks);
    EXPECT_EQ(caps.data[12 + 8 * i + 4] >> 2, offered[i].type);
    EXPECT_EQ(Be(caps.data, 12 + 8 * i + 5, 3), offered[i].parameter);
  }
  std::vector<uint8_t> format = {0, 0, 0, 8, 0x00, 0x58, 0x74, 0x00, 0x32 << 2, 0, 0, 0};  // 5 796 864
  ASSERT_TRUE(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, format).Good());
  Reply track = Send(*device, TrackInfo(0xFF), {}, 48);
  EXPECT_EQ(Be(track.data, 16, 4), 5796864u);
  EXPECT_EQ(Be(Send(*device, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8).data, 0, 4), 5796864u - 1);
  EXPECT_EQ(track.data[6] & 0x20, 0x20);  // BD-R tracks are incremental
  Reply speeds = Send(*device, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x03, 0}, {}, 255);
  EXPECT_EQ(Be(speeds.data, 8 + 4, 4), 5796864u - 1);
  EXPECT_EQ(Send(*device, pow, {}, 64).data[8 + 2] & 1, 1);
  Reply resources = Send(*device, {0x51, 2, 0, 0, 0, 0, 0, 0, 16, 0}, {}, 16);
  ASSERT_TRUE(resources.Good());
  EXPECT_EQ(resources.data[2], 0x02 << 5);       // data type 010b in bits 5-7, as MMC-6 lays it out
  EXPECT_EQ(Be(resources.data, 4, 4), 200704u);  // the spare clusters that size leaves
  EXPECT_EQ(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, format).Code(), 0x052600u);  // once only
}

// A three-layer BD-R's default spares are its own 00h descriptor's, which a format
// without a size takes: 49 152 clusters, leaving the 47 305 728 blocks published for a
// default-formatted BD-R XL of 100 GB (a four-layer one: 60 403 712).
TEST(VirtualRecorder, ThreeLayerBdRDefaultSpares) {
  auto four = Open(MakeDrive("bd", "bd-r-ql"));
  ClearAttention(*four);
  EXPECT_EQ(Be(Send(*four, {0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, {}, 252).data, 12, 4), 60403712u);
  auto device = Open(MakeDrive("bd", "bd-r-xl"));
  ClearAttention(*device);
  Reply caps = Send(*device, {0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, {}, 252);
  ASSERT_TRUE(caps.Good());
  const uint32_t spare = 49152, user = 48878592u - spare * 32;
  EXPECT_EQ(user, 47305728u);
  EXPECT_EQ(Be(caps.data, 12, 4), user);
  EXPECT_EQ(caps.data[16] >> 2, 0x00);
  EXPECT_EQ(Be(caps.data, 17, 3), spare);
  EXPECT_EQ(Be(caps.data, 20, 4), user);  // the default 32h size
  ASSERT_TRUE(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, {0, 0, 0, 8, 0, 0, 0, 0, 0x00, 0, 0, 0}).Good());
  EXPECT_EQ(Be(Send(*device, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 8).data, 0, 4), user - 1);
}

// Speeds are the disc's, capped by the drive: the page and the descriptors list the
// medium's own, and a fast write-once disc reports its zoned (CAV) write performance.
TEST(VirtualRecorder, SpeedsOfTheMediumInTheTray) {
  const struct {
    const char* preset;
    const char* medium;
    std::vector<uint32_t> speeds;
    bool zoned;
  } cases[] = {{"dvdrw", "dvd-ram", {4155, 2770}, false},
               {"dvdrw", "dvd+rw", {5540, 3324}, false},
               {"dvdrw", "dvd+r-dl", {11080, 8310, 5540, 3324}, false},
               {"cdrw", "cd-rw", {1764, 1411, 706}, false},
               {"cdrw", "cd-rw-us+", {5645, 4234, 2822}, false},
               {"bd", "bd-r", {53946, 44955, 35964, 26973, 17982, 8991}, true},
               {"bd", "bd-re", {8991}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    auto device = Open(MakeDrive(c.preset, c.medium));
    ClearAttention(*device);
    Reply page = Send(*device, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, {}, 255);
    ASSERT_TRUE(page.Good());
    std::vector<uint32_t> listed;
    for (size_t i = 0; i < Be(page.data, 8 + 30, 2); ++i) listed.push_back(Be(page.data, 8 + 32 + 4 * i + 2, 2));
    EXPECT_EQ(listed, c.speeds);
    Reply descriptors = Send(*device, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0x03, 0}, {}, 8 + 16 * 16);
    EXPECT_EQ(descriptors.data.size(), 8 + 16 * c.speeds.size());
    if (std::string(c.medium) == "dvd+r-dl") continue;  // written in zones of constant speed
    Reply zones = Send(*device, {0xAC, 0x04, 0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0}, {}, 24);
    ASSERT_TRUE(zones.Good());
    EXPECT_EQ(Be(zones.data, 8 + 12, 4), c.speeds.front());
    EXPECT_EQ(Be(zones.data, 8 + 4, 4) < c.speeds.front(), c.zoned);
  }
}

}  // namespace
}  // namespace fenwix::platform::vrec::test

namespace fenwix::platform::vrec::test {
namespace {

// What show prints of a disc: the session count, next writable address and free
// space the drive's own answers give (READ DISC INFORMATION byte 4, and READ TRACK
// INFORMATION of the track the next write goes to; an overwrite disc takes writes
// anywhere, so its free space is its formatted capacity).
std::string ShownDisc(IScsiDevice& device) {
  Reply info = Send(device, kDiscInfo, {}, 34);
  Reply track = Send(device, TrackInfo(0xFF), {}, 48);
  Reply caps = Send(device, {0x23, 0, 0, 0, 0, 0, 0, 0, 12, 0}, {}, 12);
  const bool overwrite = (Send(device, {0x46, 2, 0, 0x20, 0, 0, 0, 0, 24, 0}, {}, 24).data[10] & 1) != 0;
  const bool nwa = track.Good() && (track.data[7] & 1);
  const uint32_t free = overwrite ? Be(caps.data, 4, 4) : track.Good() ? Be(track.data, 16, 4) : 0;
  return "Sessions: " + std::to_string(info.data[4]) +
         "\nNext writable address: " + (nwa ? std::to_string(Be(track.data, 12, 4)) : std::string("none")) +
         "\nFree space: " + std::to_string(free) + " sectors\n";
}

std::string ShownBy(const std::string& folder) {
  std::string text = DescribeVirtualDrive(folder);
  std::string out;
  for (const char* key : {"Sessions: ", "Next writable address: ", "Free space: "}) {
    size_t at = text.find(key);
    if (at != std::string::npos) out += text.substr(at, text.find('\n', at) + 1 - at);
  }
  return out;
}

// For every medium kind: blank, with a first session written and closed (sequential
// media) or formatted (overwrite media), and with the tray open again; a sequential
// disc once more after it is closed, tray closed and open.
TEST(VirtualRecorder, ShowTellsWhatTheDriveAnswers) {
  for (const std::string& medium : MediumNames()) {
    SCOPED_TRACE(medium);
    const std::string folder = MakeDrive("bd", medium);
    auto device = Open(folder);
    ClearAttention(*device);
    EXPECT_EQ(ShownBy(folder), ShownDisc(*device)) << "blank";
    const MediumKind& kind = *FindMediumKind(medium);
    if (kind.recording == Recording::Sequential) {
      ASSERT_TRUE(ModeSelect(*device, Page05(IsCdProfile(kind.profile) ? 1 : 0, 4, 8, 3)).Good());
      ASSERT_TRUE(Send(*device, Write10(0, 32), Pattern(32, 5)).Good());
      ASSERT_TRUE(Send(*device, Close(1, 1)).Good());
      ASSERT_TRUE(Send(*device, Close(2, 0)).Good());
    } else if (kind.needsFormat) {
      const std::vector<uint8_t> format = {
          0, 0x02, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, uint8_t(medium == "dvd+rw" ? 0x26 << 2 : 0), 0, 0, 0};
      ASSERT_TRUE(Send(*device, {0x04, 0x11, 0, 0, 0, 0}, format).Good());
    }
    const std::string written = ShownDisc(*device);
    EXPECT_EQ(ShownBy(folder), written) << "written";
    device.reset();
    EjectTray(folder);
    EXPECT_EQ(ShownBy(folder), written) << "tray open";
    if (kind.recording != Recording::Sequential) continue;
    LoadTray(folder);
    device = Open(folder);
    ClearAttention(*device);
    ASSERT_TRUE(Send(*device, Close(6, 0)).Good());
    const std::string closed = ShownDisc(*device);
    EXPECT_EQ(ShownBy(folder), closed) << "closed";
    device.reset();
    EjectTray(folder);
    EXPECT_EQ(ShownBy(folder), closed) << "closed, tray open";
  }
}

}  // namespace
}  // namespace fenwix::platform::vrec::test
