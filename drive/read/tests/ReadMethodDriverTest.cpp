// The read method driver against the virtual recorder: the reading loop's answer to
// each kind of sense, the method switch, the searches, the read speed methods and the
// error recovery page.
#include <gtest/gtest.h>

#include <cstring>

#include "drive/read/ReadMethodDriver.h"
#include "drive/scsi/CdUtils.h"
#include "image/cd/CdSector.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"

namespace {

using fenwix::test::Recorder;
using fenwix::test::Sectors;
namespace vrec = fenwix::platform::vrec;

// A recorder with 64 known sectors on its disc. The other media go through WriteFirstSession with
// the same count and seed (64, 9), so data describes their contents too. The log is cleared last,
// which leaves the tests to count their own commands.
struct Disc {
  Recorder rec;
  std::vector<uint8_t> data = Sectors(64, 9);
  explicit Disc(const std::string& medium = "dvd-ram") : rec(medium) {
    if (medium == "dvd-ram") {
      EXPECT_TRUE(rec.Write(0, data));
    } else {
      TWriteEngine e(&rec.Drive());
      EXPECT_TRUE(fenwix::test::WriteFirstSession(rec, e, 64, 9, false));
    }
    rec.ClearLog();
  }
};

// MODE SELECT(10) or (6), whichever the drive object chose, as the page each one sent.
std::vector<std::vector<uint8_t>> SelectedPages(Recorder& rec) {
  std::vector<std::vector<uint8_t>> pages;
  for (const auto& c : rec.Sent()) {
    if (c.cdb.empty() || (c.cdb[0] != 0x55 && c.cdb[0] != 0x15) || c.dataOut.size() < 4) continue;
    // The page follows the parameter header and the block descriptors. The (10) form has an 8-byte
    // header with the descriptor length in bytes 6 and 7, the (6) form a 4-byte one with the
    // length in byte 3. A (6) list with one 8-byte descriptor thus has its page at byte 12.
    const size_t at = c.cdb[0] == 0x55 ? 8 + size_t(c.dataOut[6] << 8 | c.dataOut[7]) : 4 + size_t(c.dataOut[3]);
    // A select that carries a block descriptor and no page ends exactly at this offset and adds
    // nothing.
    if (at < c.dataOut.size()) pages.emplace_back(c.dataOut.begin() + long(at), c.dataOut.end());
  }
  return pages;
}

// Without a sector number the rule goes by occurrence: from and to count the READ(10) commands,
// and a to of 0 sets no end.
vrec::FaultRule ReadFault(const std::string& sense, int from = 1, int to = 1) {
  return fenwix::test::SenseFault(0x28, sense, from, to);
}

// What one sense code should lead to. When laterChunksRead is false, the test makes no statement
// about the sectors after the first chunk.
struct SenseCase {
  const char* sense;
  int commands;  // READ(10) sent for a 40-sector read whose first chunk fails each time
  bool result;
  bool laterChunksRead;
};

class ReadLoopSense : public ::testing::TestWithParam<SenseCase> {};

TEST_P(ReadLoopSense, EndsRetriesOrSkips) {
  const SenseCase c = GetParam();
  Disc d;
  TReadMethodDriver rmd(&d.rec.Drive());
  rmd.SetRead_Method(RM_SCSI_2048_00);
  // Three failures use up all attempts at the first chunk. For a sense that is retried this gives
  // 3 commands for sectors 0 to 15 and one each for the chunks of 16 and 8 that follow, 5 in all.
  d.rec.Faults({ReadFault(c.sense, 1, 3)});
  // The filler is not zero, so zeros found afterwards must have been put there by Read.
  std::vector<uint8_t> out(std::size_t{40} * 2048, 0xEE);
  EXPECT_EQ(rmd.Read(out.data(), 0, 40), c.result);
  EXPECT_EQ(int(d.rec.Sent(0x28).size()), c.commands);
  // A chunk not read is zeros, never what the buffer held before.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[16 * 2048 - 1], 0);
  if (c.laterChunksRead) {
    EXPECT_EQ(0, std::memcmp(out.data() + std::ptrdiff_t{16} * 2048, d.data.data() + std::ptrdiff_t{16} * 2048,
                             std::size_t{24} * 2048));
  }
}

INSTANTIATE_TEST_SUITE_P(Sense, ReadLoopSense,
                         ::testing::Values(SenseCase{"02/3A/00", 1, false, false},
                                           SenseCase{"05/6F/03", 1, false, false},
                                           SenseCase{"03/10/00", 1, false, false},
                                           SenseCase{"03/11/00", 1, false, false},
                                           // retried three times, then skipped: the read goes on
                                           // but the missing chunk makes it fail
                                           SenseCase{"0B/00/00", 5, false, true}));

TEST(ReadLoop, ChunksOf16AndOneAttemptWhenRetriesAreZero) {
  Disc d;
  TReadMethodDriver rmd(&d.rec.Drive());
  rmd.SetRead_Method(RM_SCSI_2048_00);
  std::vector<uint8_t> out(std::size_t{40} * 2048);
  ASSERT_TRUE(rmd.Read(out.data(), 0, 40));
  EXPECT_EQ(0, std::memcmp(out.data(), d.data.data(), out.size()));
  std::vector<int> counts;
  // The low byte of the transfer length is enough, as a chunk has no more than 16 sectors.
  for (const auto& c : d.rec.Sent(0x28)) counts.push_back(c.cdb[8]);
  EXPECT_EQ(counts, (std::vector<int>{16, 16, 8}));

  // A retry count of 0 is raised to 1; otherwise no command would be sent at all.
  rmd.SetLogicalReadRetry(0);
  EXPECT_EQ(rmd.LogicalReadRetry(), 1);
  // Just the first command fails, so a second attempt would succeed. The false result and the
  // single command together show that there was none.
  d.rec.Faults({ReadFault("0B/00/00")});
  d.rec.ClearLog();
  EXPECT_FALSE(rmd.Read(out.data(), 0, 16));
  EXPECT_EQ(d.rec.Sent(0x28).size(), 1u);
}

TEST(ReadMethod, TheSameMethodIsAppliedAgainOnlyAfterATimeOut) {
  Disc d("cd-r");
  TReadMethodDriver rmd(&d.rec.Drive());
  // Counts both MODE SELECT forms, because the drive object decides which one is sent.
  const auto selects = [&] { return d.rec.Sent(0x55).size() + d.rec.Sent(0x15).size(); };
  rmd.SetRead_Method(RM_SCSI_2352_00);
  EXPECT_EQ(rmd.OutputSectorSize(), 2352u);
  EXPECT_EQ(selects(), 1u);
  // The method is already in force, so the count stays at 1.
  rmd.SetRead_Method(RM_SCSI_2352_00);
  EXPECT_EQ(selects(), 1u);

  vrec::FaultRule stuck;
  stuck.opcode = 0x28;
  stuck.action = vrec::FaultAction::Timeout;
  d.rec.Faults({stuck});
  std::vector<uint8_t> out(2352);
  EXPECT_FALSE(rmd.ReadCD(out.data(), 0, 1));
  EXPECT_TRUE(rmd.TimedOut());
  // After a time-out the driver no longer relies on the drive's settings: the same method is sent
  // again, and the time-out mark is cleared with it.
  rmd.SetRead_Method(RM_SCSI_2352_00);
  EXPECT_EQ(selects(), 2u);
  EXPECT_FALSE(rmd.TimedOut());

  // Back to plain 2048-byte reads: the raw block length does not stay behind.
  d.rec.Faults({});
  rmd.SetRead_Method(RM_SCSI_2048_00);
  std::vector<uint8_t> cooked(2048);
  ASSERT_TRUE(rmd.Read(cooked.data(), 3, 1));
  EXPECT_EQ(0, std::memcmp(cooked.data(), d.data.data() + std::ptrdiff_t{3} * 2048, 2048));
  // The count is one past the last method, the first value that must be refused.
  EXPECT_THROW(rmd.SetRead_Method(kReadMethodCount), EQelError);
}

TEST(ReadMethodSearch, SafeOnACdAndDvdOnADvd) {
  Disc cd("cd-r");
  TReadMethodDriver rmd(&cd.rec.Drive());
  std::vector<TREAD_METHOD> tried;
  rmd.OnTestProgress = [&](TReadMethodDriver&, TREAD_TYPE, TREAD_METHOD m) { tried.push_back(m); };
  ASSERT_TRUE(rmd.FindSafeReadMethod(20));
  EXPECT_EQ(rmd.Read_Method(), RM_MMC);
  // The first candidate works on a CD, so the search stops there and reports no other.
  EXPECT_EQ(tried, std::vector<TREAD_METHOD>{RM_MMC});
  std::vector<uint8_t> raw(2352);
  ASSERT_TRUE(rmd.Read(raw.data(), 5, 1));
  // In a raw Mode 1 sector, 12 sync bytes and a 4-byte header come before the 2048 data bytes.
  EXPECT_EQ(0, std::memcmp(raw.data() + 16, cd.data.data() + std::ptrdiff_t{5} * 2048, 2048));
  std::vector<uint8_t> byMsf(std::size_t{2} * 2352);
  // The start is still given as sector 5, without the 150 frames of lead: the first sector
  // returned equals the one Read delivered for 5.
  ASSERT_TRUE(rmd.ReadCdMSF(byMsf.data(), 5, 2));
  EXPECT_EQ(0, std::memcmp(byMsf.data(), raw.data(), 2352));
  // The second sector's header starts at 2352 + 12 and holds its address in BCD. Sector 6 is frame
  // 156, or 00:02:06.
  EXPECT_EQ(BcdMsfToFrames(byMsf.data() + 2352 + 12), 6 + 150);

  Disc dvd("dvd+r");
  TReadMethodDriver dvdRead(&dvd.rec.Drive());
  ASSERT_TRUE(dvdRead.FindDvdReadMethod(0));
  EXPECT_EQ(dvdRead.Read_Method(), RM_SCSI_2048_00);
  // No cooked CD sectors on a DVD: the safe search finds nothing.
  EXPECT_FALSE(dvdRead.FindSafeReadMethod(0));
  // A failed search does not bring back the method found before it; the driver is left without a
  // usable one.
  EXPECT_EQ(dvdRead.Read_Method(), RM_Unsupported);
}

// A drive whose raw sectors come shifted: real sector X begins at byte `shift` of the
// drive's sector X - `diff`. It takes any block length select and answers READ(12)
// with scrambled raw sectors; every other command is refused.
class ShiftedRawDrive final : public TAbstractDevice {
 public:
  static constexpr int kShift = 37, kDiff = 2, kSectors = 80;
  ShiftedRawDrive() {
    SetOnline(true);
    stream_.resize(size_t(kSectors) * 2352);
    for (int x = 0; x < kSectors; ++x) {
      // The sector is a view into stream_, so filling and scrambling it changes the drive's
      // contents in place.
      TRawSector sector(stream_.data() + size_t(x) * 2352, kRawSectorSize);
      // Within these 80 sectors no two start with the same byte, since x * 7 does not repeat
      // modulo 256 that soon. A read that is off by whole sectors therefore shows up in the
      // comparison.
      for (int i = 0; i < 2048; ++i) sector[16 + size_t(i)] = uint8_t(x * 7 + i);
      BuildRawSector(sector, kCdSectorMode1, x + 150);
      // The plain copy has to be taken before the next line scrambles the sector in place.
      cooked_.emplace_back(sector.begin(), sector.end());
      ScrambleSector(sector.data());
    }
  }
  const std::vector<uint8_t>& Cooked(int x) const { return cooked_[size_t(x)]; }

  bool FastSendCommand(uint8_t* cdb, int, bool, void* data, uint32_t dataLen, uint8_t*) override {
    FLastTransferLength = 0;
    ClearSense();
    // Mode selects succeed without any effect, so the driver can choose a block length although
    // this drive always answers with 2352-byte sectors.
    if (cdb[0] == 0x00 || cdb[0] == 0x15 || cdb[0] == 0x55) return true;
    if (cdb[0] != 0xA8) return Refuse();
    const int64_t lba = ReadBigEndianLongWord(cdb + 2), count = ReadBigEndianLongWord(cdb + 6);
    // For sector 10 the copy starts at 12 * 2352 - 37 = 28187, that is 37 bytes before real sector
    // 12. That sector then begins at byte 37 of the reply.
    const int64_t from = (lba + kDiff) * 2352 - kShift;
    // The shift moves the readable end: lba + count may reach 78, not 80. A buffer that does not
    // match the sector count exactly is refused too.
    if (from < 0 || from + count * 2352 > int64_t(stream_.size()) || dataLen != count * 2352) return Refuse();
    std::memcpy(data, stream_.data() + from, dataLen);
    FLastTransferLength = dataLen;
    return true;
  }

 private:
  void ClearSense() { SetSenseKey(0), SetAsc(0), SetAscQ(0); }
  bool Refuse() {
    SetSenseKey(0x05), SetAsc(0x20), SetAscQ(0);
    return false;
  }
  std::vector<uint8_t> stream_;
  std::vector<std::vector<uint8_t>> cooked_;
};

TEST(ReadMethodSearch, FastFindsTheShiftAndReadsWholeSectors) {
  ShiftedRawDrive drive;
  TReadMethodDriver rmd(&drive);
  ASSERT_TRUE(rmd.FindFastReadMethod(10));
  EXPECT_EQ(rmd.Read_Method(), RM_SCSI_12_2352_82);
  EXPECT_EQ(rmd.SyncOfs(), ShiftedRawDrive::kShift);
  EXPECT_EQ(rmd.DiffLba(), ShiftedRawDrive::kDiff);
  // Two reads in a row: the second goes on from the bytes the first carried over.
  for (int from : {20, 40}) {
    // Because of the shift each real sector lies across two of the drive's: sector 20 runs from
    // byte 37 of the drive's 18 into its 19. Twenty of them therefore touch 21 drive sectors.
    std::vector<uint8_t> out(std::size_t{20} * 2352);
    ASSERT_TRUE(rmd.Read(out.data(), uint32_t(from), 20)) << from;
    for (int k = 0; k < 20; ++k)
      ASSERT_EQ(0, std::memcmp(out.data() + size_t(k) * 2352, drive.Cooked(from + k).data(), 2352)) << from + k;
  }
}

TEST(ReadMethodSearch, FastOnAnUnshiftedCd) {
  Disc cd("cd-r");
  TReadMethodDriver rmd(&cd.rec.Drive());
  ASSERT_TRUE(rmd.FindFastReadMethod(10));
  EXPECT_EQ(rmd.Read_Method(), RM_SCSI_12_2352_82);
  EXPECT_TRUE(rmd.ReadScrambled());
  EXPECT_EQ(rmd.SyncOfs(), 0);
  std::vector<uint8_t> raw(2352);
  ASSERT_TRUE(rmd.Read(raw.data(), 5, 1));
  // Scrambling is an XOR with a fixed sequence, so applying it again restores the sector. The test
  // has to do it here because an unshifted read delivers the bytes still scrambled.
  ScrambleSector(raw.data());
  EXPECT_EQ(0, std::memcmp(raw.data() + 16, cd.data.data() + std::ptrdiff_t{5} * 2048, 2048));
}

TEST(ReadSpeed, OnlySetStreamingSelectsTheNewMethodAtFullSpeed) {
  Disc d;
  // SET CD SPEED (BBh) is refused each time, which leaves SET STREAMING (B6h) as the way to set a
  // speed.
  d.rec.Faults({fenwix::test::SenseFault(0xBB, "05/20/00", 1, 0)});
  TReadMethodDriver rmd(&d.rec.Drive());
  ASSERT_TRUE(rmd.FindSpeedSetMethod(2770));
  EXPECT_EQ(rmd.SpeedSet_Method(), SS_NEWMMC);
  EXPECT_EQ(rmd.ReadRate(), 0xFFFF);
  const auto streams = d.rec.Sent(0xB6);
  ASSERT_FALSE(streams.empty());
  const auto& last = streams.back().dataOut;
  ASSERT_EQ(last.size(), 28u);
  // Bytes 12 to 15 of the 28-byte descriptor hold the read size, high byte first. It must agree
  // with the rate the driver reports.
  EXPECT_EQ(uint32_t(last[12] << 24 | last[13] << 16 | last[14] << 8 | last[15]), 0xFFFFu);
}

TEST(ReadSpeed, VendorPageCodes) {
  Disc d;
  TReadMethodDriver rmd(&d.rec.Drive());
  rmd.SetSpeedSet_Method(SS_PLEXTOR);
  rmd.DisableAntiVibration = true;
  // The rates sit at the steps between codes: 351 still gives 0 and 352 gives 1, 5643 gives 5 and
  // 5644 the code for full speed, FFh.
  const std::pair<uint16_t, uint8_t> cases[] = {{351, 0},  {352, 1},  {704, 1},    {706, 3},
                                                {2115, 4}, {5643, 5}, {5644, 0xFF}};
  for (const auto& [rate, code] : cases) {
    // Without this the pages of earlier rates would be counted again.
    d.rec.ClearLog();
    rmd.SetReadRate(rate);
    auto pages = SelectedPages(d.rec);
    ASSERT_EQ(pages.size(), 1u) << rate;
    ASSERT_EQ(pages[0].size(), 4u);
    EXPECT_EQ(pages[0][0], 0x31);
    EXPECT_EQ(pages[0][2], code) << rate;
    EXPECT_EQ(pages[0][3], 4);
  }
}

TEST(ErrorRecoveryPage, TwelveBytesThenEightThenZeros) {
  Disc d;
  vrec::FaultRule refuse10 = fenwix::test::SenseFault(0x55, "05/26/00", 1, 0), refuse6 = refuse10;
  refuse6.opcode = 0x15;
  // With both forms of MODE SELECT refused, the search has to go through all its page layouts, and
  // the log shows them in order.
  d.rec.Faults({refuse10, refuse6});
  TReadMethodDriver rmd(&d.rec.Drive());
  rmd.ReadRetryCount = 7;
  EXPECT_FALSE(rmd.FindErrorModeMethod(0x20));
  EXPECT_EQ(rmd.ErrorModeSet_Method(), EM_UNSUPPORTED);
  const auto pages = SelectedPages(d.rec);
  ASSERT_EQ(pages.size(), 3u);
  // Lengths 0Ah, 06h, then 0Ah with the settings zeroed; the drive's mask keeps what
  // it can change.
  ASSERT_EQ(pages[0].size(), 12u);
  ASSERT_EQ(pages[1].size(), 8u);
  ASSERT_EQ(pages[2].size(), 12u);
  // The length byte leaves out the two bytes before the settings, so 0Ah stands for a page of 12
  // bytes and 06h for one of 8.
  EXPECT_EQ(pages[0][1], 0x0A);
  EXPECT_EQ(pages[1][1], 0x06);
  EXPECT_NE(pages[0][2] | pages[0][3], 0);
  EXPECT_EQ(pages[2][2] | pages[2][3], 0);

  d.rec.Faults({});
  // The earlier failure does not stick: a new search starts again with the 12-byte page, which is
  // now accepted.
  ASSERT_TRUE(rmd.FindErrorModeMethod(0x20));
  EXPECT_EQ(rmd.ErrorModeSet_Method(), EM_MP01_12);
  EXPECT_TRUE(rmd.SetDefaultErrorMode());
}

}  // namespace
