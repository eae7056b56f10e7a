/*
 * Pins the byte layout of ISO directory records and path table entries against hand-computed
 * bytes, then checks which input the code refuses. The writers fill a caller's buffer and return
 * the length used, which the tests compare before looking at the bytes. What the writer produced
 * is fed back to the reader, once intact and then cut short or altered.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "image/iso/IsoRecords.h"
#include "platform/base/QelError.h"

namespace {

std::vector<std::uint8_t> Id(const char* s) { return {s, s + std::strlen(s)}; }

TEST(IsoRecords, DirectoryRecordLayout) {
  const auto id = Id("A.TXT;1");
  TIsoDirRecordFields f;
  f.Extent = 0x12345678;
  f.DataLength = 1000;
  f.ModifiedUtc = EncodeDateTime(2024, 12, 31, 23, 30, 5);
  f.BiasMinutes = 60;  // recorded where it was 00:30 the next day
  f.Flags = kIsoFlagHidden;
  f.Identifier = id;
  std::vector<std::uint8_t> buf(64, 0xEE);
  // The fixed part is 33 bytes and the identifier 7, so the record is 40 bytes, already even and
  // without a pad byte.
  ASSERT_EQ(40u, WriteIsoDirRecord(buf, f));
  // The date bytes hold local time: 23:30:05 UTC on 31 December plus 60 minutes is 00:30:05 on 1
  // January 2025, hence 125, 1, 1, 0, 30, 5. The offset byte counts quarter hours, 60 / 15 = 4.
  const std::vector<std::uint8_t> expected = {40, 0, 0x78, 0x56, 0x34, 0x12, 0x12, 0x34, 0x56, 0x78, 0xE8, 0x03, 0, 0,
                                              0,  0, 0x03, 0xE8, 125,  1,    1,    0,    30,   5,    4,    1,    0, 0,
                                              1,  0, 0,    1,    7,    'A',  '.',  'T',  'X',  'T',  ';',  '1'};
  EXPECT_EQ(expected, std::vector<std::uint8_t>(buf.begin(), buf.begin() + 40));
  // The fill byte right after the record must survive, which shows that the writer stays within
  // the length it returns.
  EXPECT_EQ(0xEE, buf[40]);

  const TIsoDirRecordInfo r = ReadIsoDirRecord(buf);
  EXPECT_EQ(f.Extent, r.Extent);
  EXPECT_EQ(f.DataLength, r.DataLength);
  EXPECT_NEAR(f.ModifiedUtc, r.RecordedUtc, 1e-8);
  EXPECT_EQ(60, r.BiasMinutes);
  EXPECT_EQ(id, r.Identifier);
  EXPECT_EQ(1, r.VolumeSequenceNumber);
}

TEST(IsoRecords, PaddingCgmsAndOddOffsets) {
  const std::uint8_t dot[1] = {0};
  TIsoDirRecordFields f;
  f.Identifier = dot;
  f.Flags = kIsoFlagDirectory;
  std::vector<std::uint8_t> buf(255);
  EXPECT_EQ(34u, WriteIsoDirRecord(buf, f));
  f.Cgms = true;
  EXPECT_EQ(40u, WriteIsoDirRecord(buf, f));
  // A six-byte SUSP padding entry: signature, length, version, two zero bytes.
  EXPECT_EQ((std::vector<std::uint8_t>{'P', 'D', 6, 1, 0, 0}),
            std::vector<std::uint8_t>(buf.begin() + 34, buf.begin() + 40));
  const auto even = Id("AB");
  f.Identifier = even;
  EXPECT_EQ(42u, WriteIsoDirRecord(buf, f)) << "35 rounds to 36, plus 6";
  EXPECT_EQ(0, buf[24]) << "a zero time writes a zero date";

  // A bias the offset byte cannot carry records UTC with offset 0.
  f.ModifiedUtc = EncodeDateTime(2020, 6, 1, 12, 0, 0);
  f.BiasMinutes = 1000;
  WriteIsoDirRecord(buf, f);
  EXPECT_EQ(12, buf[21]);
  EXPECT_EQ(0, buf[24]);
  f.BiasMinutes = -300;
  WriteIsoDirRecord(buf, f);
  // 12:00 UTC less 300 minutes is 07:00 local, and -300 / 15 gives the signed offset -20.
  EXPECT_EQ(7, buf[21]);
  EXPECT_EQ(static_cast<std::uint8_t>(-20), buf[24]);

  // 33 + 222 is 255, padded to 256, and Cgms is still set and adds 6: 262 fits neither the
  // one-byte record length nor the buffer.
  std::vector<std::uint8_t> longId(222, 'X');
  f.Identifier = longId;
  EXPECT_THROW(WriteIsoDirRecord(buf, f), std::out_of_range);
  std::vector<std::uint8_t> small(20);
  f.Identifier = even;
  EXPECT_THROW(WriteIsoDirRecord(small, f), std::out_of_range);
}

TEST(IsoRecords, ReaderRefusesBrokenRecords) {
  std::vector<std::uint8_t> buf(60, 0);
  const auto id = Id("NAME");
  TIsoDirRecordFields f;
  f.Identifier = id;
  const std::size_t n = WriteIsoDirRecord(buf, f);
  EXPECT_NO_THROW(ReadIsoDirRecord(std::span(buf).first(n)));
  // The record's own length byte now claims one byte more than the span holds.
  EXPECT_THROW(ReadIsoDirRecord(std::span(buf).first(n - 1)), EQelBadInput);
  // The record is 38 bytes long (33 + 4, padded), but 33 + 20 needs 53. The 60-byte buffer could
  // hold that, so the check has to use the record length.
  buf[32] = 20;  // identifier past the record
  EXPECT_THROW(ReadIsoDirRecord(buf), EQelBadInput);
  buf[0] = 10;
  EXPECT_THROW(ReadIsoDirRecord(buf), EQelBadInput);
  EXPECT_THROW(ReadIsoDirRecord(std::span(buf).first(5)), EQelBadInput);
}

TEST(IsoRecords, PathTableEntries) {
  std::vector<std::uint8_t> buf(32, 0xEE);
  // An empty identifier stands for the root and is written as a single zero byte: 8 + 1 + 1 pad
  // byte = 10.
  EXPECT_EQ(10u, WriteIsoPathTableEntry(buf, TPathTableOrder::LittleEndian, 20, 1, {}));
  EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 20, 0, 0, 0, 1, 0, 0, 0}),
            std::vector<std::uint8_t>(buf.begin(), buf.begin() + 10));
  const auto id = Id("SUB");
  EXPECT_EQ(12u, WriteIsoPathTableEntry(buf, TPathTableOrder::BigEndian, 0x0102, 1, id));
  EXPECT_EQ((std::vector<std::uint8_t>{3, 0, 0, 0, 1, 2, 0, 1, 'S', 'U', 'B', 0}),
            std::vector<std::uint8_t>(buf.begin(), buf.begin() + 12));
}

}  // namespace
