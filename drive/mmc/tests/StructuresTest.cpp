// Disc structure readers and senders, format capacities, performance, streaming and
// buffer capacity.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeMmcDrive.h"
#include "drive/mmc/BufferCapacity.h"
#include "drive/mmc/DiscStructureSenders.h"
#include "drive/mmc/DiscStructures.h"
#include "drive/mmc/FormatCapacities.h"
#include "drive/mmc/Performance.h"

namespace {

using fenwix::test::FakeMmcDrive;

std::vector<uint8_t> Structure(size_t dataBytes, const std::vector<std::pair<size_t, std::string>>& texts = {}) {
  std::vector<uint8_t> r(dataBytes + 4, 0);
  WriteBigEndianWord(r.data(), uint16_t(dataBytes + 2));
  for (const auto& [at, text] : texts) std::memcpy(&r[at], text.data(), text.size());
  return r;
}

TEST(Structures, PhysicalFormatTexts) {
  FakeMmcDrive drive;
  auto reply = Structure(2048, {{23, "RICOHJ\x01\x02"}, {31, "R03"}, {104, "QELBDR"}, {110, "001"}});
  reply[4] = 0xA1;
  reply[6] = 0x31;
  reply[34] = 0x2C;
  reply[113] = 0x20;  // BD time stamp
  reply[114] = 0x26;
  reply[115] = 0x05;  // BD product revision
  reply[17] = 0x01;
  reply[18] = 0x02;
  reply[19] = 0x03;
  drive.Answer(0xAD, reply);
  TDvdStructure00h dvd(&drive);
  EXPECT_EQ(dvd.BookType(), "DVD-ROM");
  EXPECT_EQ(dvd.ProductRevision(), "00");
  dvd.LayerNumber = 1;
  ASSERT_TRUE(dvd.ReadPage());
  EXPECT_EQ(drive.sent.back().cdb[6], 1);
  EXPECT_EQ(drive.sent.back().cdb[1], 0);
  EXPECT_EQ(ReadBigEndianWord(&drive.sent.back().cdb[8]), 4100);
  EXPECT_EQ(dvd.Size(), 2052);
  EXPECT_EQ(dvd.BookType(), "DVD+R");
  EXPECT_EQ(dvd.NumberOfLayers(), 1);
  EXPECT_TRUE(dvd.OTP());
  EXPECT_EQ(dvd.EndSectorNumberInLayer0(), 0x010203u);
  EXPECT_EQ(dvd.ManufacturerId(), "RICOHJ");
  EXPECT_EQ(dvd.MediaTypeId(), "R03");
  EXPECT_EQ(dvd.ProductRevision(), "2C");

  TDvdStructure00h bd(&drive);
  bd.BDROM = true;
  ASSERT_TRUE(bd.ReadPage());
  EXPECT_EQ(drive.sent.back().cdb[1], 1);
  EXPECT_EQ(bd.ManufacturerId(), "QELBDR");
  EXPECT_EQ(bd.MediaTypeId(), "001");
  EXPECT_EQ(bd.ProductRevision(), "05");

  TBdStructure00h di(&drive);
  EXPECT_EQ(di.Disc_Manufacturer_ID(), "");
  ASSERT_TRUE(di.ReadPage());
  EXPECT_EQ(di.Disc_Manufacturer_ID(), "QELBDR");
  EXPECT_EQ(di.Media_type_ID(), "001");
}

TEST(Structures, PreRecordedManufacturerPieces) {
  FakeMmcDrive drive;
  auto reply = Structure(2048, {{15, "WS01"}, {21, "ABCDEF"}, {29, "GHIJKL"}, {37, "MNOPQR"}});
  drive.Answer(0xAD, reply, 1);
  TDvdStructure0Eh pre(&drive);
  ASSERT_TRUE(pre.ReadPage());
  EXPECT_EQ(drive.sent.back().cdb[7], 0x0E);
  EXPECT_EQ(pre.ManufacturerId(), "ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(pre.WriteStrategyCode(), "WS01");

  reply[10] = 0x11;
  drive.Answer(0xAD, reply, 1);
  ASSERT_TRUE(pre.ReadPage());
  EXPECT_EQ(pre.ManufacturerId(), "ABCDEFGHIJKL");
  EXPECT_EQ(pre.WriteStrategyCode(), "WS01MNOPQR");
  EXPECT_EQ(pre.PartVersion(), 1);
  EXPECT_EQ(pre.ExtensionCode(), 1);
}

TEST(Structures, ManufacturingInformationFillsTheBuffer) {
  FakeMmcDrive drive;
  auto reply = Structure(2048, {{4, "  Caf\xE9 Disc  "}, {132, "Lyon"}, {260, "HD1"}});
  ASSERT_EQ(reply.size(), 2052u);
  drive.Answer(0xAD, reply);
  TDvdStructure04h dmi(&drive);
  EXPECT_EQ(dmi.ManufacturerID(), "");
  ASSERT_TRUE(dmi.ReadPage());
  EXPECT_EQ(dmi.Size(), 2052);
  EXPECT_EQ(dmi.ManufacturerID(), "Caf\xC3\xA9 Disc");
  EXPECT_EQ(dmi.FactoryLocation(), "Lyon");
  EXPECT_EQ(dmi.MediaTypeId(), "HD1");

  TDvdStructure11h adip(&drive);
  EXPECT_EQ(adip.ProductRevision(), "00");
}

TEST(Structures, TimeStampAndLayerBoundaryLists) {
  FakeMmcDrive drive;
  TDvdSetTimeStamp stamp(&drive);
  stamp.SetTimeStamp(QDateTime(QDate(2011, 7, 5), QTime(14, 3, 9)));
  ASSERT_TRUE(stamp.SendTimeStamp());
  const auto sent = drive.With(0xBF);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cdb[7], 0x0F);
  EXPECT_EQ(ReadBigEndianWord(&sent[0].cdb[8]), 22);
  const std::vector<uint8_t> expected = {0,    18, 0, 0, 0, 0, 0,  0, 0x00, 0x00, 0x07,
                                         0xDB, 0,  7, 0, 5, 0, 14, 0, 3,    0,    9};
  EXPECT_EQ(sent[0].dataOut, expected);

  TDvdSetL0Size l0(&drive);
  EXPECT_EQ(l0.OptimalL0Size(), 2086912u);
  l0.SetOptimalL0Size(2086912 + 7);
  EXPECT_EQ(l0.OptimalL0Size(), 2086912u);
  l0.SetOptimalL0Size(100000);
  EXPECT_EQ(l0.OptimalL0Size(), 512000u);
  ASSERT_TRUE(l0.SendOptimalL0Size());
  const auto layer = drive.With(0xBF).back();
  EXPECT_EQ(layer.cdb[7], 0x20);
  EXPECT_EQ(layer.dataOut.size(), 12u);
  EXPECT_EQ(layer.dataOut[1], 10);
  EXPECT_EQ(ReadBigEndianLongWord(&layer.dataOut[8]), 512000u);
}

// A recorded dual-layer disc says its layer-0 capacity is fixed; a reply cut short
// gives nothing past its end.
TEST(Structures, LayerBoundaryReadBack) {
  FakeMmcDrive drive;
  auto reply = Structure(8);
  reply[4] = 0x80;
  WriteBigEndianLongWord(&reply[8], 1500016);
  drive.Answer(0xAD, reply);
  TDvdStructure20h fixed(&drive);
  ASSERT_TRUE(fixed.ReadPage());
  EXPECT_EQ(drive.With(0xAD).back().cdb[7], 0x20);
  EXPECT_TRUE(fixed.InitStatus());
  EXPECT_EQ(fixed.L0DataZoneCapacity(), 1500016u);

  FakeMmcDrive shortDrive;
  reply.resize(6);
  reply[4] = 0x00;
  shortDrive.Answer(0xAD, reply);
  TDvdStructure20h cut(&shortDrive);
  cut.ReadPage();
  EXPECT_FALSE(cut.InitStatus());
  EXPECT_EQ(cut.L0DataZoneCapacity(), 0u);
}

TEST(Structures, FormatCapacities) {
  FakeMmcDrive drive;
  std::vector<uint8_t> reply = {0, 0, 0, 24};
  for (uint32_t blocks : {100u, 200u, 300u}) {
    std::vector<uint8_t> d(8, 0);
    WriteBigEndianLongWord(d.data(), blocks);
    d[4] = blocks == 100 ? 0x02 : uint8_t(0x26 << 2);
    WriteBigEndian24(&d[5], 2048);
    reply.insert(reply.end(), d.begin(), d.end());
  }
  drive.Answer(0x23, reply);
  TReadFormatCapacities caps(&drive);
  ASSERT_TRUE(caps.ReadPage());
  EXPECT_EQ(caps.Size(), 28);
  EXPECT_EQ(caps.CapacityListLength(), 3);
  EXPECT_EQ(caps.CurrentNumberOfBlocks(), 100u);
  EXPECT_EQ(caps.CurrentDescriptorType(), 2);
  EXPECT_EQ(caps.CurrentBlockLength(), 2048u);
  EXPECT_EQ(caps.FormatType(0), 0);
  EXPECT_EQ(caps.FormatType(2), 0x26);
  EXPECT_EQ(caps.NumberOfBlocks(2), 300u);
  EXPECT_EQ(caps.NumberOfBlocks(3), 0u);
}

TEST(Structures, PerformanceDescriptorsAreBoundedByTheBuffer) {
  // 52 write speed descriptors announced; 50 asked for and sent.
  std::vector<uint8_t> reply(8 + 16 * 52, 0);
  WriteBigEndianLongWord(reply.data(), 4 + 16 * 52);
  for (int i = 0; i < 52; ++i) {
    WriteBigEndianLongWord(&reply[8 + 16 * i + 8], uint32_t(1000 + i));  // end LBA of type 00h
    WriteBigEndianLongWord(&reply[8 + 16 * i + 12], uint32_t(100 * (i + 1)));
  }
  FakeMmcDrive drive;
  drive.Answer(0xAC, reply);
  TWriteSpeedPerformance speeds(&drive);
  EXPECT_EQ(speeds.MemSize(), 808);
  ASSERT_TRUE(speeds.ReadPage());
  const auto cdb = drive.sent.back().cdb;
  EXPECT_EQ(cdb[10], 3);
  EXPECT_EQ(ReadBigEndianWord(&cdb[8]), 50);
  EXPECT_EQ(speeds.DescriptorCount(), 52u);
  EXPECT_EQ(speeds.AvailableDescriptorCount(), 50u);
  EXPECT_EQ(speeds.WriteSpeed(49), 5000u);
  EXPECT_EQ(speeds.WriteSpeed(50), 0u);

  TGetPerformance perf(&drive);
  perf.PerfType = 3;
  ASSERT_TRUE(perf.ReadPage());
  EXPECT_EQ(perf.DescriptorCount(), 52u);
  EXPECT_EQ(perf.EndLba(49), 1049u);
  EXPECT_EQ(perf.EndLba(51), 0u);  // past the 808-byte buffer
}

TEST(Structures, StreamingAndBufferCapacity) {
  FakeMmcDrive drive;
  TSetStreaming streaming(&drive);
  ASSERT_TRUE(streaming.WritePage());
  const auto sent = drive.With(0xB6).back();
  EXPECT_EQ(ReadBigEndianWord(&sent.cdb[9]), 28);
  EXPECT_EQ(sent.cdb[8], 0);
  std::vector<uint8_t> expected(28, 0);
  WriteBigEndianLongWord(&expected[16], 1000);
  WriteBigEndianLongWord(&expected[24], 1000);
  EXPECT_EQ(sent.dataOut, expected);
  EXPECT_FALSE(streaming.ReadPage());

  drive.Answer(0x5C, {0, 10, 0, 1, 0, 0, 0x10, 0, 0, 0, 0, 7});
  TReadbufferCapacity buffer(&drive);
  ASSERT_TRUE(buffer.ReadPage());
  EXPECT_EQ(drive.sent.back().cdb[1], 0);
  EXPECT_TRUE(buffer.SizeInBlock);
  EXPECT_EQ(buffer.BufferSize(), 0x1000u);
  EXPECT_EQ(buffer.AvailableSpace(), 7u);
}

}  // namespace
