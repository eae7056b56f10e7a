// Raw CD sectors: written with sync, header and EDC/ECC, read back whole, with
// sub-channel, or scrambled after a raw block length select.

#include <gtest/gtest.h>

#include "image/cd/CdSector.h"
#include "platform/vrec/VirtualDrive.h"
#include "platform/vrec/tests/RecorderTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::platform::vrec::test {
namespace {

// Drives a virtual CD recorder through plain SCSI command blocks and compares what it stores and
// returns byte by byte. The helper here wraps 2048-byte user blocks into 2352-byte mode 1 sectors,
// which serve both as the data written and as the data expected back. Each test first sends write
// parameters page 05h, since the page decides what form the written blocks take. The disc-at-once
// tests then send a cue sheet, write up to its lead-out and flush the cache before they read the
// disc.
std::vector<uint8_t> RawSectors(const std::vector<uint8_t>& user, int64_t firstLba) {
  // Integer division: a tail shorter than 2048 bytes would be dropped.
  size_t n = user.size() / 2048;
  std::vector<uint8_t> raw(n * kRawSectorSize, 0);
  for (size_t i = 0; i < n; ++i) {
    // User data sits behind 12 sync and 4 header bytes. It must be in place before BuildRawSector
    // runs, because the EDC and ECC are computed over it.
    std::copy_n(user.begin() + ptrdiff_t(i * 2048), 2048, raw.begin() + ptrdiff_t(i * kRawSectorSize + 16));
    // Header addresses count from 150 frames before LBA 0, so LBA 0 gets 150, which is 00:02:00 at
    // 75 frames a second.
    BuildRawSector(TRawSector(raw.data() + i * kRawSectorSize, kRawSectorSize), kCdSectorMode1,
                   int32_t(firstLba + int64_t(i) + 150));
  }
  return raw;
}

// Two bad writes come before the good one at the same LBA 0. Its success shows that the refused
// ones recorded nothing and did not move the next writable address.
TEST(CdRaw, WritesAndReadsRawSectors) {
  auto device = Open(MakeDrive("cdrw", "cd-r"));
  ClearAttention(*device);
  // An 8-byte mode parameter header, then the page: 2 bytes of page header and 32h bytes of
  // content. The 60 bytes in total fit the single length byte used in the command.
  std::vector<uint8_t> page(8 + 0x34, 0);
  page[8] = 0x05, page[9] = 0x32, page[10] = 0x01, page[11] = 0x04, page[12] = 0x00;  // TAO, raw blocks
  ASSERT_TRUE(Send(*device, {0x55, 0x10, 0, 0, 0, 0, 0, 0, uint8_t(page.size()), 0}, page).Good());

  std::vector<uint8_t> user = Pattern(8, 2);
  std::vector<uint8_t> raw = RawSectors(user, 0);
  std::vector<uint8_t> broken = raw;
  // Byte 100 of the second sector lies in its user data (16 to 2063), so one bad sector behind a
  // good one has to fail the whole write.
  broken[2352 + 100] ^= 1;  // EDC no longer matches
  EXPECT_EQ(Send(*device, Write10(0, 8), broken).Code(), 0x056400u);
  // These sectors have a matching EDC, but their headers name LBA 1 to 8 while the command writes
  // 0 to 7.
  EXPECT_EQ(Send(*device, Write10(0, 8), RawSectors(user, 1)).Code(), 0x056400u);  // wrong header address
  ASSERT_TRUE(Send(*device, Write10(0, 8), raw).Good());

  // F8h in byte 9 selects sync, headers, user data and EDC/ECC, thus all 2352 bytes of each
  // sector.
  Reply whole = Send(*device, {0xBE, 0, 0, 0, 0, 0, 0, 0, 8, 0xF8, 0, 0}, {}, 8 * kRawSectorSize);
  ASSERT_TRUE(whole.Good());
  EXPECT_EQ(whole.data, raw);

  // 10h selects user data alone, and 02h in byte 10 appends the 16-byte formatted Q sub-channel
  // behind it.
  Reply withQ = Send(*device, {0xBE, 0, 0, 0, 0, 5, 0, 0, 1, 0x10, 0x02, 0}, {}, 2048 + 16);
  ASSERT_TRUE(withQ.Good());
  ASSERT_EQ(withQ.data.size(), 2048u + 16);
  EXPECT_TRUE(std::equal(withQ.data.begin(), withQ.data.begin() + 2048, user.begin() + 5 * kSectorBytes));
  // Control 4 (data track) in the high half, ADR 1 (position) in the low half. LBA 5 is frame 5 +
  // 150 = 155, or 2 seconds and 5 frames.
  EXPECT_EQ(withQ.data[2048], 0x41);
  EXPECT_EQ(withQ.data[2048 + 7], 0x00);  // 00:02:05 absolute, BCD
  EXPECT_EQ(withQ.data[2048 + 8], 0x02);
  EXPECT_EQ(withQ.data[2048 + 9], 0x05);
  // 01h asks for raw P-W instead: 96 bytes that each hold one bit of every channel, with Q in bit
  // 6. Q goes out from its highest bit, so 41h (0100 0001) gives 00h, then 40h.
  Reply pw = Send(*device, {0xBE, 0, 0, 0, 0, 5, 0, 0, 1, 0x10, 0x01, 0}, {}, 2048 + 96);
  ASSERT_EQ(pw.data.size(), 2048u + 96);
  EXPECT_EQ(pw.data[2048 + 1], 0x40);  // Q byte 0 = 41h: bits 1 and 7 set
  EXPECT_EQ(pw.data[2048 + 0], 0x00);

  // MODE SELECT(6) with a block descriptor: density 82h, block length 2352.
  std::vector<uint8_t> select = {0, 0, 0, 8, 0x82, 0, 0, 0, 0, 0, 0x09, 0x30};
  // From here on READ(10) transfers 2352 bytes a block (0930h). The 12 parameter bytes are a
  // 4-byte header and one 8-byte block descriptor.
  ASSERT_TRUE(Send(*device, {0x15, 0x10, 0, 0, 12, 0}, select).Good());
  Reply scrambled = Send(*device, Read10(2, 1), {}, 2352);
  ASSERT_TRUE(scrambled.Good());
  std::vector<uint8_t> expected(raw.begin() + 2 * kRawSectorSize, raw.begin() + 3 * kRawSectorSize);
  ScrambleRawSector(TRawSector(expected.data(), kRawSectorSize), false, kRawSectorSize);
  EXPECT_EQ(scrambled.data, expected);
  // Eight sectors were written, so LBA 8 is the first address out of range.
  EXPECT_EQ(Send(*device, Read10(8, 1), {}, 2352).Code(), 0x052100u);
  // Sub-channel selection 04h (R-W) is refused as an invalid field, unlike 01h and 02h above.
  EXPECT_EQ(Send(*device, {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8, 0x04, 0}, {}, 2352).Code(), 0x052400u);
}

TEST(CdRaw, WritesAnAudioDiscAtOnce) {
  std::string folder = MakeDrive("cdrw", "cd-r");
  auto device = Open(folder);
  ClearAttention(*device);
  std::vector<uint8_t> page(8 + 0x34, 0);
  page[8] = 0x05, page[9] = 0x32, page[10] = 0x02, page[11] = 0x00, page[12] = 0x00;  // SAO, audio, raw
  ASSERT_TRUE(Send(*device, {0x55, 0x10, 0, 0, 0, 0, 0, 0, uint8_t(page.size()), 0}, page).Good());
  // Each 8-byte entry holds control/ADR, track, index, data form, a copy control byte and the MSF
  // address. Addresses include the 150-frame offset: 0, 2, 12 is frame 162, hence LBA 12, and 0,
  // 0, 0 is LBA -150.
  std::vector<uint8_t> cue = {0x01, 0x00, 0x00, 0x01, 0, 0, 0, 0,    // lead-in
                              0x01, 0x01, 0x00, 0x00, 0, 0, 0, 0,    // track 1 pregap from -150
                              0x01, 0x01, 0x01, 0x00, 0, 0, 2, 0,    // track 1 at 0
                              0x01, 0x02, 0x00, 0x00, 0, 0, 2, 10,   // track 2 pregap at 10
                              0x01, 0x02, 0x01, 0x00, 0, 0, 2, 12,   // track 2 at 12
                              0x01, 0xAA, 0x01, 0x01, 0, 0, 2, 20};  // lead-out at 20
  ASSERT_TRUE(Send(*device,
                   {0x5D, 0, 0, 0, 0, 0, uint8_t(cue.size() >> 16), uint8_t(cue.size() >> 8), uint8_t(cue.size()), 0},
                   cue)
                  .Good());
  // 150 pregap sectors from LBA -150 plus the 20 up to the lead-out.
  std::vector<uint8_t> audio(170 * kRawSectorSize);
  // Byte j of sector k is 13j + 113k modulo 256. Without the sector number the step would be 112
  // and sectors 16 apart would be equal; 113 is odd, so all 170 differ and a shifted read shows.
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = uint8_t(i * 13 + i / 2352);
  ASSERT_TRUE(Send(*device, Write10(-150, 170), audio).Good());
  EXPECT_EQ(Send(*device, Write10(20, 1), std::vector<uint8_t>(2352, 0)).Code(), 0x052100u);  // past the lead-out
  // The cache flush follows the last sector directly; no CLOSE is sent before the TOC is read.
  ASSERT_TRUE(Send(*device, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());

  Reply toc = Send(*device, {0x43, 0, 0, 0, 0, 0, 0, 0, 100, 0}, {}, 100);
  ASSERT_TRUE(toc.Good());
  // A 4-byte header and three 8-byte descriptors: two tracks and the lead-out. Track 2 must be
  // listed at its index 1 (LBA 12), not at its pregap (LBA 10).
  ASSERT_EQ(toc.data.size(), 4u + 3 * 8);
  EXPECT_EQ(toc.data[3], 2);
  EXPECT_EQ(toc.data[4 + 1], 0x10);  // audio control
  EXPECT_EQ(Be(toc.data, 4 + 8 + 4, 4), 12u);
  EXPECT_EQ(Be(toc.data, 4 + 16 + 4, 4), 20u);
  Reply back = Send(*device, {0xBE, 0, 0, 0, 0, 0, 0, 0, 20, 0xF8, 0, 0}, {}, 20 * kRawSectorSize);
  ASSERT_TRUE(back.Good());
  EXPECT_EQ(back.data, std::vector<uint8_t>(audio.begin() + 150 * kRawSectorSize, audio.end()));
  // An audio sector has no 2048-byte user data to give, so READ(10) fails with illegal mode for
  // this track.
  EXPECT_EQ(Send(*device, Read10(0, 1), {}, 2048).Code(), 0x056400u);
  Reply q = Send(*device, {0xBE, 0, 0, 0, 0, 12, 0, 0, 1, 0xF8, 0x02, 0}, {}, 2352 + 16);
  EXPECT_EQ(q.data[2352], 0x01);
  EXPECT_EQ(q.data[2352 + 1], 0x02);  // track 2, relative time 00:00:00
  EXPECT_EQ(q.data[2352 + 5], 0x00);
  // LBA 12 is frame 162: 2 seconds and 12 frames, written in BCD as 12h.
  EXPECT_EQ(q.data[2352 + 9], 0x12);  // absolute 00:02:12

  std::string image = (fenwix::test::ScratchDir() / "audio.bin").string();
  // The export starts at LBA 0, so it counts 20 sectors and leaves the 150 of the pregap out.
  EXPECT_EQ(ExportMedium(folder, image, true), 20);
  std::string raw = fenwix::test::ReadFile(image);
  EXPECT_EQ(raw, std::string(audio.begin() + 150 * kRawSectorSize, audio.end()));
}

// Data form 00h on a data track: raw sectors that arrive scrambled, checked after
// descrambling. With the first pregap generated by the drive (form 01h) the host's
// writes start at LBA 0.
TEST(CdRaw, WritesScrambledDataDiscAtOnceAfterAGeneratedPregap) {
  auto device = Open(MakeDrive("cdrw", "cd-r"));
  ClearAttention(*device);
  std::vector<uint8_t> page(8 + 0x34, 0);
  page[8] = 0x05, page[9] = 0x32, page[10] = 0x02, page[11] = 0x04, page[12] = 0x00;  // SAO, data, raw
  ASSERT_TRUE(Send(*device, {0x55, 0x10, 0, 0, 0, 0, 0, 0, uint8_t(page.size()), 0}, page).Good());
  std::vector<uint8_t> cue = {0x41, 0x00, 0x00, 0x01, 0, 0, 0, 0,    // lead-in
                              0x41, 0x01, 0x00, 0x01, 0, 0, 0, 0,    // track 1 pregap, generated
                              0x41, 0x01, 0x01, 0x00, 0, 0, 2, 0,    // track 1 at 0, scrambled raw
                              0x41, 0xAA, 0x01, 0x01, 0, 0, 2, 20};  // lead-out at 20
  ASSERT_TRUE(Send(*device, {0x5D, 0, 0, 0, 0, 0, 0, 0, uint8_t(cue.size()), 0}, cue).Good());

  std::vector<uint8_t> user = Pattern(20, 9);
  std::vector<uint8_t> raw = RawSectors(user, 0);
  std::vector<uint8_t> scrambled = raw;
  // Each sector is scrambled on its own, in place; raw keeps the plain form for the refusal below.
  for (size_t i = 0; i < 20; ++i)
    ScrambleRawSector(TRawSector(scrambled.data() + i * kRawSectorSize, kRawSectorSize), false, kRawSectorSize);
  // The cue sheet leaves the pregap to the drive, so the host may not write there.
  EXPECT_EQ(Send(*device, Write10(-150, 1), std::vector<uint8_t>(2352, 0)).Code(), 0x052102u);
  EXPECT_EQ(Send(*device, Write10(0, 1), std::vector<uint8_t>(raw.begin(), raw.begin() + 2352)).Code(),
            0x056400u);  // not scrambled
  // Starts at LBA 0 again, which the refused plain sector must have left unwritten.
  ASSERT_TRUE(Send(*device, Write10(0, 20), scrambled).Good());
  ASSERT_TRUE(Send(*device, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());

  Reply info = Send(*device, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, {}, 34);
  // Disc status 2 is a complete disc, reached with no CLOSE command.
  EXPECT_EQ(info.data[2] & 3, 2);
  // The block length was never changed here, so READ(10) returns the bare 2048 bytes of user data,
  // descrambled.
  Reply back = Send(*device, Read10(0, 20), {}, 20 * kSectorBytes);
  ASSERT_TRUE(back.Good());
  EXPECT_EQ(back.data, user);
}

}  // namespace
}  // namespace fenwix::platform::vrec::test
