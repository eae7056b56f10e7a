/*
 * Checks the byte-level helpers under the UDF builders and parsers: the descriptor tag with its
 * CRC and checksum, timestamps, compressed names, name shortening and some arithmetic. Where a
 * value is written and read back, raw bytes are checked as well, since a mistake shared by both
 * directions would cancel out in a round trip.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "image/iso/IsoBytes.h"
#include "image/udf/UdfPrimitives.h"

namespace {

TEST(UdfPrimitives, CrcMatchesTheCcittVector) {
  const char* text = "123456789";
  // 0x31C3 is the result for polynomial 0x1021 with a start value of 0, which the empty input
  // confirms; a start of 0xFFFF gives another value.
  EXPECT_EQ(0x31C3, UdfDescriptorCrc(std::span(reinterpret_cast<const std::uint8_t*>(text), 9)));
  EXPECT_EQ(0, UdfDescriptorCrc({}));
}

TEST(UdfPrimitives, TagCrcLengthVersionAndChecksum) {
  struct Case {
    std::size_t length;
    std::uint16_t crcLength;
  };
  // The CRC covers the descriptor after its 16-byte tag, up to byte 512 at most: 446 gives 430,
  // while 900 is capped at 512 - 16 = 496.
  for (const Case c : {Case{24, 8}, Case{446, 430}, Case{510, 494}, Case{512, 496}, Case{900, 496}}) {
    std::array<std::uint8_t, 2048> b{};
    b[100] = 0x5A;
    BuildUdfTag(b, UDF_102, 5, c.length, 77);
    EXPECT_EQ(c.crcLength, GetLittleEndian16(std::span(b).subspan(10))) << c.length;
    EXPECT_TRUE(UdfTagIsValid(b));
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += i == 4 ? 0 : b[i];
    EXPECT_EQ(sum & 0xFF, b[4]);
    EXPECT_EQ(77u, GetLittleEndian32(std::span(b).subspan(12)));
    if (c.length > 100) {
      b[100] ^= 1;
      EXPECT_FALSE(UdfTagIsValid(b));
    }
  }
  std::array<std::uint8_t, 512> b{};
  BuildUdfTag(b, UDF_201, 1, 512, 0);
  EXPECT_EQ(2, b[2]);
  EXPECT_EQ(0, b[6]);
  BuildUdfTag(b, UDF_260, 1, 512, 0);
  EXPECT_EQ(3, b[2]);
  EXPECT_EQ(1, b[6]);
  BuildUdfTag(b, UDF_NONE, 1, 512, 0);
  EXPECT_EQ(0, b[2]);
}

TEST(UdfPrimitives, Timestamps) {
  std::array<std::uint8_t, 12> ts{};
  const TDateTime utc = EncodeDateTime(2023, 1, 15, 20, 30, 40);
  EncodeUdfTimestamp(ts, -300, true, utc);
  // Type 1 sits in the top four bits and the zone in the low twelve: -300 & 0xFFF is 0xED4. The
  // stored clock time is local, 20:30 minus 300 minutes = 15:30.
  EXPECT_EQ(0x1ED4, GetLittleEndian16(ts));
  EXPECT_EQ(2023, GetLittleEndian16(std::span(ts).subspan(2)));
  EXPECT_EQ((std::array<int, 6>{1, 15, 15, 30, 40, 0}), (std::array<int, 6>{ts[4], ts[5], ts[6], ts[7], ts[8], ts[9]}));
  int tz = 0;
  EXPECT_NEAR(utc, DecodeUdfTimestamp(ts, tz), 1e-9);
  EXPECT_EQ(-300, tz);

  EncodeUdfTimestamp(ts, 120, false, utc);  // type 0: as given
  EXPECT_EQ(120, GetLittleEndian16(ts));
  EXPECT_NEAR(utc, DecodeUdfTimestamp(ts, tz), 1e-9);

  EncodeUdfTimestamp(ts, 0, true, utc);
  PutLittleEndian16(ts, 0x1000 | (-2047 & 0xFFF));  // no zone: read as it stands
  EXPECT_NEAR(utc, DecodeUdfTimestamp(ts, tz), 1e-9);
  EXPECT_EQ(-2047, tz);

  ts[9] = 12;   // centiseconds
  ts[10] = 34;  // hundreds of microseconds
  ts[11] = 56;
  // 12 centiseconds are 120 ms, 34 hundreds of microseconds are 3 ms and 400 us, and 56 us remain:
  // 123.456 ms in all.
  const double extra = (120 + 3) / 86400000.0 + (400 + 56) / 86400000000.0;
  EXPECT_NEAR(utc + extra, DecodeUdfTimestamp(ts, tz), 1e-10);

  // Time 0 stands for no time: the field becomes all zero and decodes to 0, as do the impossible
  // dates below.
  EncodeUdfTimestamp(ts, 60, true, 0);
  EXPECT_EQ((std::array<std::uint8_t, 12>{}), ts);
  EXPECT_EQ(0, DecodeUdfTimestamp(ts, tz));
  EncodeUdfTimestamp(ts, 0, true, utc);
  ts[5] = 31;
  ts[4] = 2;  // 31 February
  EXPECT_EQ(0, DecodeUdfTimestamp(ts, tz));
  ts[4] = 13;
  EXPECT_EQ(0, DecodeUdfTimestamp(ts, tz));
}

TEST(UdfPrimitives, CompressedNamesAreLatin1OrUtf16) {
  std::array<std::uint8_t, 64> b{};
  const QString latin = QString::fromUtf8("caf\u00e9.txt");
  EXPECT_FALSE(NeedsUnicodeCompression(latin));
  EXPECT_EQ(9u, WriteCompressedName(b, 64, latin));
  EXPECT_EQ(8, b[0]);
  EXPECT_EQ(0xE9, b[4]) << "code point, not a code page byte";
  EXPECT_EQ(latin, ReadCompressedName(b, 9));
  EXPECT_EQ(9u, CompressedNameSize(latin));

  const QString wide = latin + QChar(0x0100);
  EXPECT_TRUE(NeedsUnicodeCompression(wide));
  EXPECT_EQ(19u, WriteCompressedName(b, 64, wide));
  EXPECT_EQ(16, b[0]);
  // Characters are stored high byte first, unlike the little-endian numbers in the tag and
  // timestamp.
  EXPECT_EQ((std::array<std::uint8_t, 4>{0x00, 'c', 0x00, 'a'}), (std::array<std::uint8_t, 4>{b[1], b[2], b[3], b[4]}));
  EXPECT_EQ(wide, ReadCompressedName(b, 19));
  EXPECT_EQ(19u, CompressedNameSize(wide));
  // Uncut this would be 1 + 2 * 600 = 1201; 1023 is one id byte plus 511 whole characters.
  EXPECT_EQ(1023u, CompressedNameSize(QString(600, QChar(0x4E00))));

  // Shortened to fit, extension kept; the rest of the field zero.
  EXPECT_EQ(10u, WriteCompressedName(b, 10, "longname.doc"));
  EXPECT_EQ("longn.doc", ReadCompressedName(b, 10));
  EXPECT_EQ(0u, WriteCompressedName(b, 10, ""));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0, b[i]);

  std::array<std::uint8_t, 32> ds{};
  WriteDString(ds, "VOLUME", 32);
  EXPECT_EQ(8, ds[0]);
  EXPECT_EQ(7, ds[31]);
  EXPECT_EQ("VOLUME", ReadCompressedName(ds, ds[31]));
  ds.fill(0xEE);
  WriteDString(ds, "", 32);
  EXPECT_EQ((std::array<std::uint8_t, 32>{}), ds);

  const std::uint8_t unknownId[3] = {7, 'a', 'b'};
  EXPECT_TRUE(ReadCompressedName(unknownId, 3).isEmpty());
  const std::uint8_t oddUtf16[4] = {16, 0, 'a', 0};
  EXPECT_EQ("a", ReadCompressedName(oddUtf16, 4));
  EXPECT_EQ("a", ReadCompressedName(oddUtf16, 400)) << "clipped to the bytes held";
}

TEST(UdfPrimitives, ShortenKeepingExtension) {
  struct Case {
    const char* text;
    int n;
    const char* expected;
  };
  // The extension starts at the last dot. If it does not fit, as .verylongext in 5, the text is
  // simply cut. For x.y.zip, 6 - 4 leaves two characters of the stem, the x and its dot.
  for (const Case c :
       {Case{"short.txt", 20, "short.txt"}, Case{"abcdefgh.txt", 8, "abcd.txt"}, Case{"abcdefghij", 4, "abcd"},
        Case{"a.verylongext", 5, "a.ver"}, Case{"x.y.zip", 6, "x..zip"}}) {
    EXPECT_EQ(QString(c.expected), ShortenKeepingExtension(QString(c.text), c.n)) << c.text;
    EXPECT_EQ(QByteArray(c.expected), ShortenKeepingExtension(QByteArray(c.text), c.n)) << c.text;
  }
}

TEST(UdfPrimitives, CutsNeverSplitASurrogatePair) {
  // This one character takes two QChars, so a cut at 3 would keep half of it and falls back to 2.
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
  EXPECT_EQ(QStringLiteral("ab"), LeftKeepingPairs(QStringLiteral("ab") + pair, 3));
  EXPECT_EQ(QStringLiteral("ab") + pair, LeftKeepingPairs(QStringLiteral("ab") + pair, 4));
  // The stem's cut lands inside the pair: the whole pair goes.
  EXPECT_EQ(QStringLiteral("ab.t"), ShortenKeepingExtension(QStringLiteral("ab") + pair + "c.t", 5));
}

TEST(UdfPrimitives, SmallArithmetic) {
  EXPECT_EQ(0u, SectorCount(std::uint32_t{0}));
  EXPECT_EQ(1u, SectorCount(std::uint32_t{1}));
  EXPECT_EQ(1u, SectorCount(std::uint32_t{2048}));
  EXPECT_EQ(2097152, SectorCount64(std::int64_t{1} << 32));
  EXPECT_EQ(0, PadToMultiple(40, 4));
  EXPECT_EQ(2, PadToMultiple(38, 4));
  const std::uint8_t bytes[3] = {0xFF, 0xFF, 0x02};
  EXPECT_EQ(0x0200, ByteSum16(bytes));
  // The date word comes first: 41 << 9 | 5 << 5 | 6 is 0x52A6, with years from 1980. The time word
  // counts two-second steps: 7 << 11 | 8 << 5 | 5 is 0x3905.
  EXPECT_EQ("52A63905", DosTimeHex(EncodeDateTime(2021, 5, 6, 7, 8, 10)));
}

TEST(UdfPrimitives, MediaTimes) {
  TOn_Media_File_Time t;
  t.Creation_time = EncodeDateTime(2020, 5, 5, 0, 0, 0);
  t.Access_time = EncodeDateTime(2019, 1, 1, 0, 0, 0);
  // Creation is lowered to the earlier access time, while the unset modification time takes the
  // creation time as it was before. The result tells whether something changed, so a second call
  // returns false.
  EXPECT_TRUE(NormaliseMediaTimes(t));
  EXPECT_EQ(t.Access_time, t.Creation_time);
  EXPECT_EQ(EncodeDateTime(2020, 5, 5, 0, 0, 0), t.modification_time);
  EXPECT_FALSE(NormaliseMediaTimes(t));
  SetAllMediaTimes(t, 1000.5);
  EXPECT_EQ(1000.5, t.attributes_time);
  InitMediaTimesNow(t);
  EXPECT_GT(t.Creation_time, EncodeDateTime(2024, 1, 1, 0, 0, 0));
}

}  // namespace
