/*
 * Builds UDF file identifiers and file entries, checks bytes at their on-disk offsets, then reads
 * the entries back with ParseUdfFileEntry. A classic entry has a fixed part of 176 bytes and an
 * extended one 216, followed by the extended attributes and then the allocation descriptors. The
 * last test patches single fields of one valid entry, so the offsets it writes hold only for that
 * layout.
 */
#include <gtest/gtest.h>

#include <array>

#include "image/iso/IsoBytes.h"
#include "image/udf/UdfFileEntry.h"
#include "image/udf/UdfPrimitives.h"
#include "platform/base/QelError.h"

namespace {

using Sector = std::array<std::uint8_t, 2048>;

TOn_Media_File_Time Times() {
  TOn_Media_File_Time t;
  t.Biais = 60;
  t.Creation_time = EncodeDateTime(2020, 1, 2, 3, 4, 5);
  t.Access_time = EncodeDateTime(2021, 1, 2, 3, 4, 5);
  t.modification_time = EncodeDateTime(2022, 1, 2, 3, 4, 5);
  t.attributes_time = EncodeDateTime(2023, 1, 2, 3, 4, 5);
  return t;
}

std::uint32_t U32(const Sector& s, std::size_t at) { return GetLittleEndian32(std::span(s).subspan(at)); }

TEST(UdfFileIdentifier, ParentAndNamedEntries) {
  std::array<std::uint8_t, 600> b{};
  // Byte 18 holds the characteristics bits: 2 for a directory plus 8 for a parent entry gives 10.
  // With no name, the 38 fixed bytes are padded by 2 to 40.
  EXPECT_EQ(40u, BuildUdfFileIdentifier(b, UDF_102, 9, 0, 3, true, std::nullopt));
  EXPECT_EQ(10, b[18]);
  EXPECT_EQ(0, b[19]);
  EXPECT_TRUE(UdfTagIsValid(std::span(b).first(40)));

  EXPECT_EQ(44u, BuildUdfFileIdentifier(b, UDF_250, 9, 0x11223344, 7, false, QString("a.txt")));
  EXPECT_EQ(0, b[18]);
  EXPECT_EQ(6, b[19]);
  EXPECT_EQ(1, GetLittleEndian16(std::span(b).subspan(28))) << "metadata partition";
  EXPECT_EQ(0x11223344u, GetLittleEndian32(std::span(b).subspan(32)));
  EXPECT_EQ("a.txt", ReadCompressedName(std::span(b).subspan(38), b[19]));

  // Too long for the one-byte length: shortened, extension kept, the length never wraps.
  for (const QString& name : {QString(300, 'n') + ".mkv", QString(200, QChar(0x4E00)) + ".mkv"}) {
    // The second name takes two bytes per character, 1 + 2 * 204 = 409 uncut, against the 255 that
    // byte 19 can hold.
    const std::size_t length = BuildUdfFileIdentifier(b, UDF_201, 9, 1, 7, false, name);
    ASSERT_GE(b[19], 250);
    EXPECT_EQ(0u, length % 4);
    EXPECT_EQ(38 + b[19] + PadToMultiple(38 + b[19], 4), static_cast<std::int64_t>(length));
    EXPECT_TRUE(ReadCompressedName(std::span(b).subspan(38), b[19]).endsWith(".mkv"));
    EXPECT_TRUE(UdfTagIsValid(std::span(b).first(length)));
  }
}

TEST(UdfFileEntry, ClassicEntryWithAttributesRoundTrips) {
  Sector b{};
  const std::int64_t fourGiB = std::int64_t{1} << 32;
  BuildUdfFileEntry(b, UDF_102, 300, true, 0x123456789, 1, kUdfFileTypeFile, Times(), fourGiB, 1000);
  EXPECT_EQ(kUdfTagFileEntry, GetLittleEndian16(b));
  // A 24-byte header at 176, File Times at 200 (32 bytes) and two implementation-use attributes at
  // 232 (52) and 284 (56) make 164. The allocation descriptors therefore start at 340.
  EXPECT_EQ(164u, U32(b, 168));
  EXPECT_EQ(40u, U32(b, 172));
  // Read permission for other, group and owner is 0x4 + 0x80 + 0x1000. A folder adds the execute
  // bits 0x1 + 0x20 + 0x400, giving 0x14A5.
  EXPECT_EQ(0x1084u, U32(b, 44));
  EXPECT_EQ(32, GetLittleEndian16(std::span(b).subspan(34)));
  EXPECT_EQ(2097152u, U32(b, 64));
  EXPECT_EQ(kUdfTagExtendedAttributeHeader, GetLittleEndian16(std::span(b).subspan(176)));
  EXPECT_TRUE(UdfTagIsValid(std::span(b).subspan(176, 24)));
  EXPECT_EQ(ByteSum16(std::span(b).subspan(232, 48)), GetLittleEndian16(std::span(b).subspan(280)));
  EXPECT_EQ(ByteSum16(std::span(b).subspan(284, 48)), GetLittleEndian16(std::span(b).subspan(332)));
  EXPECT_EQ("*UDF DVD CGMS Info", std::string(reinterpret_cast<const char*>(b.data() + 301)));
  EXPECT_EQ(176 + 164 + 40 - 16, GetLittleEndian16(std::span(b).subspan(10)));
  EXPECT_TRUE(UdfTagIsValid(b));

  const auto info = ParseUdfFileEntry(b);
  ASSERT_TRUE(info);
  EXPECT_EQ(fourGiB, info->Length);
  ASSERT_EQ(5u, info->Extents.size());
  std::uint32_t block = 1000;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(block, info->Extents[i].LBA);
    // An extent length has 30 bits, so the largest whole-block extent is 2^30 - 2048 = 1073739776
    // bytes. Four of these leave 4294967296 - 4294959104 = 8192 for the fifth.
    EXPECT_EQ(i < 4 ? 1073739776 : 8192, info->Extents[i].Len);
    block += info->Extents[i].alloc_len;
  }
  EXPECT_EQ(0x23456789u, info->UniqueId);
  EXPECT_EQ(1, info->LinkCount);
  EXPECT_FALSE(info->IsFolder);
  const auto t = Times();
  EXPECT_NEAR(t.Creation_time, info->Times.Creation_time, 1e-8) << "from the File Times attribute";
  EXPECT_NEAR(t.Access_time, info->Times.Access_time, 1e-8);
  EXPECT_NEAR(t.modification_time, info->Times.modification_time, 1e-8);
  EXPECT_NEAR(t.attributes_time, info->Times.attributes_time, 1e-8);
  EXPECT_EQ(60, info->Times.Biais);
}

TEST(UdfFileEntry, ClassicFolderWithoutAttributes) {
  Sector b{};
  BuildUdfFileEntry(b, UDF_201, 5, false, 16, 2, kUdfFileTypeDirectory, Times(), 2048, 7);
  // With the flag off the two implementation-use attributes go, but the header and File Times
  // stay: 24 + 32 = 56. That is why the creation time still comes back below.
  EXPECT_EQ(56u, U32(b, 168));
  EXPECT_EQ(8u, U32(b, 172));
  EXPECT_EQ(0x14A5u, U32(b, 44));
  EXPECT_EQ(176 + 56 + 8 - 16, GetLittleEndian16(std::span(b).subspan(10)));
  const auto info = ParseUdfFileEntry(b);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->IsFolder);
  EXPECT_EQ(2, info->LinkCount);
  EXPECT_NEAR(Times().Creation_time, info->Times.Creation_time, 1e-8);
  ASSERT_EQ(1u, info->Extents.size());
  EXPECT_EQ(7u, info->Extents[0].LBA);

  Sector empty{};
  BuildUdfFileEntry(empty, UDF_102, 5, false, 16, 1, kUdfFileTypeFile, Times(), 0, 7);
  EXPECT_EQ(0u, U32(empty, 172));
  EXPECT_TRUE(ParseUdfFileEntry(empty)->Extents.empty());

  Sector realTime{};
  BuildUdfFileEntry(realTime, UDF_102, 5, false, 16, 1, kUdfFileTypeRealTime, Times(), 10, 7);
  EXPECT_EQ(kUdfFileTypeFile, realTime[27]);
}

TEST(UdfFileEntry, ExtendedEntryRoundTrips) {
  Sector b{};
  BuildUdfFileEntry(b, UDF_250, 12, true, 99, 1, kUdfFileTypeFile, Times(), 5000, 40);
  EXPECT_EQ(kUdfTagExtendedFileEntry, GetLittleEndian16(b));
  EXPECT_EQ(33, GetLittleEndian16(std::span(b).subspan(34)));
  // Files here use a 16-byte long descriptor, which names a partition, because their data lies
  // outside the metadata partition that holds the entry. Folders keep 8-byte short ones.
  EXPECT_EQ(16u, U32(b, 212));
  EXPECT_EQ(5000u, U32(b, 64)) << "object size";
  EXPECT_EQ(3, b[2]);
  const auto info = ParseUdfFileEntry(b);
  ASSERT_TRUE(info);
  EXPECT_EQ(5000, info->Length);
  ASSERT_EQ(1u, info->Extents.size());
  EXPECT_EQ(40u, info->Extents[0].LBA);
  EXPECT_EQ(3u, info->Extents[0].alloc_len);
  EXPECT_EQ(99u, info->UniqueId);
  EXPECT_NEAR(Times().Creation_time, info->Times.Creation_time, 1e-8);

  Sector folder{};
  BuildUdfFileEntry(folder, UDF_260, 12, false, 99, 3, kUdfFileTypeDirectory, Times(), 100, 40);
  EXPECT_EQ(32, GetLittleEndian16(std::span(folder).subspan(34)));
  EXPECT_EQ(8u, U32(folder, 212));
  EXPECT_TRUE(ParseUdfFileEntry(folder)->IsFolder);

  Sector none{};
  BuildUdfFileEntry(none, UDF_NONE, 12, false, 99, 3, kUdfFileTypeFile, Times(), 100, 40);
  EXPECT_EQ(Sector{}, none);
}

TEST(UdfFileEntry, FilesWhoseDescriptorsDoNotFitAreRefused) {
  Sector b{};
  // 2048 - 176 - 164 leaves 1708 bytes, room for 213 descriptors of 8 bytes (1704). One more byte
  // of file needs a 214th.
  const std::int64_t fits = std::int64_t{213} * kUdfMaxExtentLength;
  EXPECT_NO_THROW(BuildUdfFileEntry(b, UDF_102, 1, true, 1, 1, kUdfFileTypeFile, Times(), fits, 0));
  b = {};
  EXPECT_THROW(BuildUdfFileEntry(b, UDF_102, 1, true, 1, 1, kUdfFileTypeFile, Times(), fits + 1, 0), EQelBadInput);
  b = {};
  // 115 long descriptors take 1840 bytes, more than the 1832 behind the 216-byte fixed part even
  // without attributes.
  EXPECT_THROW(BuildUdfFileEntry(b, UDF_250, 1, true, 1, 1, kUdfFileTypeFile, Times(),
                                 std::int64_t{115} * kUdfMaxExtentLength, 0),
               EQelBadInput);
}

TEST(UdfFileEntry, ParserBoundsAndHonoursEveryField) {
  Sector base{};
  BuildUdfFileEntry(base, UDF_102, 1, true, 5, 1, kUdfFileTypeFile, Times(), std::int64_t{3} * 2048, 100);

  Sector b = base;
  PutLittleEndian32(std::span(b).subspan(168), 5000);  // attributes past the sector
  EXPECT_THROW(ParseUdfFileEntry(b), EQelBadInput);
  b = base;
  // Added up in 32 bits, 340 + 0xFFFFFFF0 would wrap to 324 and pass a bounds check.
  PutLittleEndian32(std::span(b).subspan(172), 0xFFFFFFF0);
  EXPECT_THROW(ParseUdfFileEntry(b), EQelBadInput);
  // A recognised entry that is cut short throws, while data too short for a tag, or with another
  // tag, gives an empty result.
  EXPECT_THROW(ParseUdfFileEntry(std::span(base).first(100)), EQelBadInput);
  EXPECT_FALSE(ParseUdfFileEntry(std::span(base).first(10)));
  Sector other{};
  other[0] = 8;
  EXPECT_FALSE(ParseUdfFileEntry(other));

  // A zero-length attribute ends the walk; the creation time falls back.
  b = base;
  // 208 is the length field of the File Times attribute at 200; stepping on by zero would never
  // leave it.
  PutLittleEndian32(std::span(b).subspan(208), 0);
  auto info = ParseUdfFileEntry(b);
  ASSERT_TRUE(info);
  EXPECT_NEAR(Times().modification_time, info->Times.Creation_time, 1e-8);

  // Long allocation descriptors in a tag 261 entry, with type bits masked and an
  // allocated-but-unrecorded extent skipped.
  b = base;
  PutLittleEndian16(std::span(b).subspan(34), 33);
  const std::size_t ad = 176 + 164;
  PutLittleEndian32(std::span(b).subspan(172), 32);
  PutLittleEndian32(std::span(b).subspan(ad), 4096);
  PutLittleEndian32(std::span(b).subspan(ad + 4), 200);
  // The top two bits of a length give the extent type: 1 is allocated but not recorded, 3
  // continues the descriptor list elsewhere.
  PutLittleEndian32(std::span(b).subspan(ad + 16), (1u << 30) | 2048);
  PutLittleEndian32(std::span(b).subspan(ad + 20), 300);
  info = ParseUdfFileEntry(b);
  ASSERT_TRUE(info);
  ASSERT_EQ(1u, info->Extents.size());
  EXPECT_EQ(200u, info->Extents[0].LBA);
  EXPECT_EQ(4096, info->Length);

  PutLittleEndian32(std::span(b).subspan(ad + 16), (3u << 30) | 2048);
  EXPECT_THROW(ParseUdfFileEntry(b), EQelBadInput) << "continuation extent";

  // Embedded data comes back as data.
  b = base;
  // 35 keeps the flag 32 and sets the low three bits to 3, meaning that the descriptor area itself
  // holds the file's bytes.
  PutLittleEndian16(std::span(b).subspan(34), 35);
  PutLittleEndian32(std::span(b).subspan(172), 5);
  std::copy_n("hello", 5, b.begin() + ad);
  info = ParseUdfFileEntry(b);
  ASSERT_TRUE(info);
  EXPECT_EQ(5, info->Length);
  EXPECT_EQ(std::vector<std::uint8_t>({'h', 'e', 'l', 'l', 'o'}), info->EmbeddedData);

  b = base;
  PutLittleEndian16(std::span(b).subspan(34), 34);  // extended_ad
  EXPECT_THROW(ParseUdfFileEntry(b), EQelBadInput);
}

}  // namespace
