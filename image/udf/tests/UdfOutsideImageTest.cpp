// An empty file system made by mkudffs parsed with our readers and compared field by
// field with our builders where the two agree; and a small image of our descriptors
// read by udfinfo and 7-Zip.

#include <gtest/gtest.h>

#include <filesystem>

#include "image/iso/IsoBytes.h"
#include "image/udf/UdfDescriptors.h"
#include "image/udf/UdfFileEntry.h"
#include "image/udf/UdfPrimitives.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Sector = std::array<std::uint8_t, 2048>;

using fenwix::test::RunTool;
using fenwix::test::ToolOptions;

std::vector<std::uint8_t> Load(const fs::path& p) {
  const std::string s = fenwix::test::ReadFile(p);
  return {s.begin(), s.end()};
}

// The view borrows from image, which must outlive it and hold at least n + 1 sectors; subspan does
// not check the range.
std::span<const std::uint8_t> SectorOf(const std::vector<std::uint8_t>& image, std::size_t n) {
  return std::span(image).subspan(n * 2048, 2048);
}

// Compares the half-open range from..to and reports just the first difference, without ending the
// test, so later ranges are still compared. Both sides must hold at least `to` bytes.
void ExpectSameRange(std::span<const std::uint8_t> theirs, const Sector& ours, std::size_t from, std::size_t to,
                     const char* what) {
  for (std::size_t i = from; i < to; ++i)
    if (theirs[i] != ours[i]) {
      ADD_FAILURE() << what << ": byte " << i << " is " << int(theirs[i]) << ", ours " << int(ours[i]);
      return;
    }
}

// A dstring field of n bytes keeps its used length in the last byte, so n must be at least 1. For
// the 32-byte field at 24, the text runs from 24 to 54 and byte 55 holds the length: 6 for MKVOL,
// one compression id byte plus five characters.
QString DString(std::span<const std::uint8_t> d, std::size_t at, std::size_t n) {
  return ReadCompressedName(d.subspan(at, n - 1), d[at + n - 1]);
}

// Values that mkudffs chose, such as sequence numbers, block addresses and times, are read from
// its descriptors and handed to our builders, so the comparison is about layout and fixed content.
// The compared ranges start at byte 16 or later: the tag in front holds a CRC that also covers
// bytes where the two differ.
TEST(UdfOutsideImages, MkudffsDescriptorsAgreeWithOurs) {
  const fs::path img = fenwix::test::MakeTempDir("mkudf") / "m.img";
  const auto made = RunTool("mkudffs",
                            {"--new-file", "-b", "2048", "-m", "hd", "-r", "2.01", "--label=MKVOL", "--noefe",
                             "--ad=short", QString::fromStdString(img.string()), "400"},
                            ToolOptions().MergeErr());
  ASSERT_EQ(0, made.code) << made.out;
  const auto image = Load(img);
  // Sector 256 is a standard place for the anchor. It gives the descriptor sequence as a length in
  // bytes at 16 and a first sector at 20.
  const auto anchor = SectorOf(image, 256);
  ASSERT_EQ(kUdfTagAnchor, GetLittleEndian16(anchor));
  ASSERT_TRUE(UdfTagIsValid(anchor.first(512)));
  const std::uint32_t vdsLength = GetLittleEndian32(anchor.subspan(16));
  const std::uint32_t vds = GetLittleEndian32(anchor.subspan(20));

  std::uint32_t partitionStart = 0, fileSetBlock = 0;
  int seen = 0;
  // The extent's length only bounds the walk; a terminating descriptor ends it earlier. Tags with
  // no branch below, such as unallocated space, just get the validity check.
  for (std::uint32_t i = 0; i < vdsLength / 2048; ++i) {
    const auto d = SectorOf(image, vds + i);
    const std::uint16_t tag = GetLittleEndian16(d);
    EXPECT_TRUE(UdfTagIsValid(d)) << "tag " << tag;
    const std::uint32_t location = GetLittleEndian32(d.subspan(12));
    Sector ours{};
    if (tag == kUdfTagPrimaryVolume) {
      int tz = 0;
      const TDateTime when = DecodeUdfTimestamp(d.subspan(376, 12), tz);
      EXPECT_GT(when, EncodeDateTime(2024, 1, 1, 0, 0, 0));
      EXPECT_EQ("MKVOL", DString(d, 24, 32));
      BuildUdfPrimaryVolumeDescriptor(ours, UDF_201, GetLittleEndian32(d.subspan(16)), "", tz, when - tz / 1440.0,
                                      DString(d, 72, 128), "MKVOL", location);
      // Left out are bytes 62-63, the maximum interchange level, and 328-375, which include the
      // application identifier.
      ExpectSameRange(d, ours, 16, 62, "PVD");
      ExpectSameRange(d, ours, 64, 328, "PVD");
      ExpectSameRange(d, ours, 376, 385, "PVD recording time");  // to the second
      ++seen;
    } else if (tag == kUdfTagPartition) {
      partitionStart = GetLittleEndian32(d.subspan(188));
      BuildUdfPartitionDescriptor(ours, UDF_201, GetLittleEndian32(d.subspan(16)), GetLittleEndian32(d.subspan(192)),
                                  partitionStart, location);
      ExpectSameRange(d, ours, 16, 56, "PD");
      ExpectSameRange(d, ours, 188, 196, "PD");
      ++seen;
    } else if (tag == kUdfTagLogicalVolume) {
      // The contents-use field at 248 is a long descriptor, so the file set's block follows its
      // 4-byte length, at 252. The ranges leave out the domain flags from 242, the implementation
      // fields from 272 and the integrity extent's length at 432.
      fileSetBlock = GetLittleEndian32(d.subspan(252));
      BuildUdfLogicalVolumeDescriptor(ours, UDF_201, GetLittleEndian32(d.subspan(16)), 0, 0, 1, fileSetBlock,
                                      GetLittleEndian32(d.subspan(436)), "MKVOL", location);
      ExpectSameRange(d, ours, 16, 242, "LVD");
      ExpectSameRange(d, ours, 248, 272, "LVD");
      ExpectSameRange(d, ours, 436, 446, "LVD");
      ++seen;
    } else if (tag == kUdfTagImplementationUse) {
      BuildUdfImplementationUseDescriptor(ours, UDF_201, GetLittleEndian32(d.subspan(16)), "MKVOL", location);
      ExpectSameRange(d, ours, 16, 46, "IUVD");  // their regid adds an OS class
      ExpectSameRange(d, ours, 52, 244, "IUVD");
      ++seen;
    } else if (tag == kUdfTagTerminating) {
      break;
    }
  }
  // Counts primary, partition, logical volume and implementation use descriptors; without it a
  // sequence that lacks one would pass unnoticed.
  EXPECT_EQ(4, seen);

  // The file set, the root's file entry and its parent entry.
  const auto fsd = SectorOf(image, partitionStart + fileSetBlock);
  // Block numbers inside the file system count from the start of the partition, so partitionStart
  // is added for each sector lookup from here on.
  ASSERT_EQ(kUdfTagFileSet, GetLittleEndian16(fsd));
  int tz = 0;
  const TDateTime fsdTime = DecodeUdfTimestamp(fsd.subspan(16, 12), tz);
  const std::uint32_t rootBlock = GetLittleEndian32(fsd.subspan(404));
  Sector ours{};
  BuildUdfFileSetDescriptor(ours, UDF_201, GetLittleEndian32(fsd.subspan(12)), tz, fsdTime - tz / 1440.0, rootBlock,
                            "MKVOL");
  ExpectSameRange(fsd, ours, 16, 25, "FSD");
  ExpectSameRange(fsd, ours, 28, 40, "FSD");
  ExpectSameRange(fsd, ours, 48, 304, "FSD");            // their file set id is "LinuxUDF", ours the volume's
  ExpectSameRange(fsd, ours, 400, 410, "FSD root ICB");  // they give empty ids an id byte
  ExpectSameRange(fsd, ours, 416, 442, "FSD");

  const auto rootEntry = ParseUdfFileEntry(SectorOf(image, partitionStart + rootBlock));
  ASSERT_TRUE(rootEntry);
  EXPECT_TRUE(rootEntry->IsFolder);
  EXPECT_GE(rootEntry->LinkCount, 1);
  EXPECT_GT(rootEntry->Times.modification_time, EncodeDateTime(2024, 1, 1, 0, 0, 0));
  ASSERT_EQ(1u, rootEntry->Extents.size());
  EXPECT_EQ(40, rootEntry->Length) << "just the parent entry";
  const auto fid = SectorOf(image, partitionStart + rootEntry->Extents[0].LBA).first(40);
  std::array<std::uint8_t, 40> ourFid{};
  ASSERT_EQ(40u, BuildUdfFileIdentifier(ourFid, UDF_201, GetLittleEndian32(fid.subspan(12)),
                                        GetLittleEndian32(fid.subspan(32)), GetLittleEndian32(fid.subspan(24)), true,
                                        std::nullopt));
  // Bytes 30-35 are left out: they are the implementation-use part of the ICB address, with the
  // unique id at 32. Bytes 36-39 are the implementation-use length and the padding.
  EXPECT_EQ(std::vector<std::uint8_t>(fid.begin() + 16, fid.begin() + 30),
            std::vector<std::uint8_t>(ourFid.begin() + 16, ourFid.begin() + 30));
  EXPECT_EQ(std::vector<std::uint8_t>(fid.begin() + 36, fid.end()),
            std::vector<std::uint8_t>(ourFid.begin() + 36, ourFid.end()));
}

// The volume recognition sequence, both descriptor sequences, the integrity sequence,
// the anchors and a partition with one file, all from our builders.
std::vector<std::uint8_t> BuildOurImage(TUDF_Revision revision) {
  // The partition covers sectors 257 to 271, and sector 272, the last, takes the second anchor. If
  // the size changes, kTotal must stay kPartitionStart + kPartitionLength + 1.
  constexpr std::uint32_t kPartitionStart = 257, kPartitionLength = 15, kTotal = 273;
  std::vector<std::uint8_t> image(std::size_t{kTotal} * 2048, 0);
  // Hands out views into image, so the vector must not be resized while they are in use.
  auto sector = [&](std::uint32_t n) { return TUdfSector(image.data() + std::size_t{n} * 2048, 2048); };
  const char* nsr = revision <= UDF_150 ? "NSR02" : "NSR03";
  for (const auto& [n, id] : {std::pair{16u, "BEA01"}, std::pair{17u, nsr}, std::pair{18u, "TEA01"}}) {
    sector(n)[0] = 0;
    std::memcpy(sector(n).data() + 1, id, 5);
    sector(n)[6] = 1;
  }
  const TDateTime when = EncodeDateTime(2022, 8, 9, 10, 11, 12);
  const std::uint32_t sizes[1] = {kPartitionLength};
  // The main and the reserve sequence carry the same content, but each descriptor's tag records
  // its own sector, so the second cannot be a byte copy of the first.
  for (const std::uint32_t vds : {32u, 48u}) {
    BuildUdfPrimaryVolumeDescriptor(sector(vds), revision, 0, "", 60, when, "0123456789ABCDEFOURS", "OURVOL", vds);
    BuildUdfImplementationUseDescriptor(sector(vds + 1), revision, 1, "OURVOL", vds + 1);
    BuildUdfPartitionDescriptor(sector(vds + 2), revision, 2, kPartitionLength, kPartitionStart, vds + 2);
    BuildUdfLogicalVolumeDescriptor(sector(vds + 3), revision, 3, 0, 0, 1, 0, 64, "OURVOL", vds + 3);
    BuildUdfUnallocatedSpaceDescriptor(sector(vds + 4), revision, 4, vds + 4);
    BuildUdfTerminatingDescriptor(sector(vds + 5), revision, vds + 5);
  }
  // One file, one folder, and 17 as the next unique id, one above the 16 given to the file. The
  // numfiles and numdirs that udfinfo prints are checked against these counts.
  BuildUdfLogicalVolumeIntegrity(sector(64), revision, 64, 60, when, sizes, 1, 1, 17);
  BuildUdfTerminatingDescriptor(sector(65), revision, 65);
  for (const std::uint32_t at : {256u, kTotal - 1}) {
    auto a = sector(at);
    SetExtentAd(std::span(a).subspan(16), 32, 16 * 2048);
    SetExtentAd(std::span(a).subspan(24), 48, 16 * 2048);
    // The tag comes last because its CRC covers the two extents just written.
    BuildUdfTag(a, revision, kUdfTagAnchor, 512, at);
  }
  // Partition blocks: 0 file set, 1 terminator, 2 root entry, 3 root directory,
  // 4 file entry, 5 file data.
  auto block = [&](std::uint32_t n) { return sector(kPartitionStart + n); };
  BuildUdfFileSetDescriptor(block(0), revision, 0, 60, when, 2, "OURVOL");
  BuildUdfTerminatingDescriptor(block(1), revision, 1);
  TOn_Media_File_Time times;
  times.Biais = 60;
  SetAllMediaTimes(times, when);
  // dir is the offset of the next entry and, at the end, the directory's size: 40 for the parent
  // entry plus 38 + 10 = 48 for the named one, 88 in all. Both tags give block 3, where both
  // entries start.
  std::size_t dir = BuildUdfFileIdentifier(block(3), revision, 3, 0, 2, true, std::nullopt);
  dir += BuildUdfFileIdentifier(std::span(block(3)).subspan(dir), revision, 3, 16, 4, false,
                                QString::fromUtf8("h\u00e9llo.txt"));
  BuildUdfFileEntry(block(2), revision, 2, revision == UDF_102, 0, 1, kUdfFileTypeDirectory, times,
                    static_cast<std::int64_t>(dir), 3);
  // Id 16 and block 4 must match the directory entry above, or the name leads to the wrong place.
  // 6 is the length of the text copied into block 5 below.
  BuildUdfFileEntry(block(4), revision, 4, revision == UDF_102, 16, 1, kUdfFileTypeFile, times, 6, 5);
  std::memcpy(block(5).data(), "ours!\n", 6);
  return image;
}

// 2.50/2.60: the same tree in a metadata partition. Physical blocks: 0 metadata file,
// 1 its mirror, 2 file data, 32-63 the metadata extent (one allocation unit), whose
// blocks are 0 file set, 1 terminator, 2 root entry, 3 root directory, 4 file entry.
std::vector<std::uint8_t> BuildOurMetadataImage(TUDF_Revision revision) {
  // Sectors 257 to 320 are the partition and 321 the last anchor. Metadata block n is physical
  // block 32 + n, which is sector 289 + n.
  constexpr std::uint32_t kStart = 257, kLength = 64, kTotal = kStart + kLength + 1;
  constexpr std::uint32_t kMetadataExtent = 32;
  std::vector<std::uint8_t> image(std::size_t{kTotal} * 2048, 0);
  auto sector = [&](std::uint32_t n) { return TUdfSector(image.data() + std::size_t{n} * 2048, 2048); };
  for (const auto& [n, id] : {std::pair{16u, "BEA01"}, std::pair{17u, "NSR03"}, std::pair{18u, "TEA01"}}) {
    std::memcpy(sector(n).data() + 1, id, 5);
    sector(n)[6] = 1;
  }
  const TDateTime when = EncodeDateTime(2022, 8, 9, 10, 11, 12);
  // One size per logical partition: 64 blocks for the physical one, 32 for the metadata one inside
  // it.
  const std::uint32_t sizes[2] = {kLength, 32};
  for (const std::uint32_t vds : {32u, 48u}) {
    BuildUdfPrimaryVolumeDescriptor(sector(vds), revision, 0, "*Fenwix", 60, when, "0123456789ABCDEFOURS", "OURVOL",
                                    vds);
    BuildUdfImplementationUseDescriptor(sector(vds + 1), revision, 1, "OURVOL", vds + 1);
    BuildUdfPartitionDescriptor(sector(vds + 2), revision, 2, kLength, kStart, vds + 2);
    BuildUdfLogicalVolumeDescriptor(sector(vds + 3), revision, 3, 1, 0, 1, 0, 64, "OURVOL", vds + 3);
    BuildUdfUnallocatedSpaceDescriptor(sector(vds + 4), revision, 4, vds + 4);
    BuildUdfTerminatingDescriptor(sector(vds + 5), revision, vds + 5);
  }
  BuildUdfLogicalVolumeIntegrity(sector(64), revision, 64, 60, when, sizes, 1, 1, 17);
  BuildUdfTerminatingDescriptor(sector(65), revision, 65);
  for (const std::uint32_t at : {256u, kTotal - 1}) {
    auto a = sector(at);
    SetExtentAd(std::span(a).subspan(16), 32, 16 * 2048);
    SetExtentAd(std::span(a).subspan(24), 48, 16 * 2048);
    BuildUdfTag(a, revision, kUdfTagAnchor, 512, at);
  }
  TOn_Media_File_Time times;
  times.Biais = 60;
  SetAllMediaTimes(times, when);
  auto physical = [&](std::uint32_t n) { return sector(kStart + n); };
  // Both entries map the same 32 blocks, so the mirror doubles the file entry but not the metadata
  // itself.
  BuildUdfFileEntry(physical(0), revision, 0, false, 0, 1, 250, times, std::int64_t{32} * 2048, kMetadataExtent);
  BuildUdfFileEntry(physical(1), revision, 1, false, 0, 1, 251, times, std::int64_t{32} * 2048, kMetadataExtent);
  std::memcpy(physical(2).data(), "ours!\n", 6);
  // Tags and addresses written through meta count from the start of the metadata partition, hence
  // 0 to 4 and not 32 to 36.
  auto meta = [&](std::uint32_t n) { return physical(kMetadataExtent + n); };
  BuildUdfFileSetDescriptor(meta(0), revision, 0, 60, when, 2, "OURVOL");
  BuildUdfTerminatingDescriptor(meta(1), revision, 1);
  std::size_t dir = BuildUdfFileIdentifier(meta(3), revision, 3, 0, 2, true, std::nullopt);
  dir += BuildUdfFileIdentifier(std::span(meta(3)).subspan(dir), revision, 3, 16, 4, false,
                                QString::fromUtf8("h\u00e9llo.txt"));
  BuildUdfFileEntry(meta(2), revision, 2, false, 0, 1, kUdfFileTypeDirectory, times, static_cast<std::int64_t>(dir), 3);
  // The final 2 is a physical block, unlike the 3 in the call above: file data lies in the
  // physical partition, while metadata block 2 is the root entry.
  BuildUdfFileEntry(meta(4), revision, 4, false, 16, 1, kUdfFileTypeFile, times, 6, 2);
  return image;
}

// Other programs judge the images here: udfinfo reports on the volume, and 7-Zip has to follow the
// file set, root entry and directory to the file's six bytes. The checks are EXPECTs, so one
// failing revision does not stop the others.
TEST(UdfOutsideImages, UdfinfoAnd7zipReadOurDescriptors) {
  for (const TUDF_Revision revision : {UDF_102, UDF_150, UDF_200, UDF_201, UDF_250, UDF_260}) {
    SCOPED_TRACE(UdfRevisionNumber(revision));
    const fs::path dir = fenwix::test::MakeTempDir("ourudf");
    const fs::path img = dir / "ours.img";
    const auto image = IsUdfMetadataRevision(revision) ? BuildOurMetadataImage(revision) : BuildOurImage(revision);
    fenwix::test::WriteFile(img, std::string(image.begin(), image.end()));
    const QString path = QString::fromStdString(img.string());

    const auto info = RunTool("udfinfo", {path}, ToolOptions().MergeErr());
    EXPECT_EQ(0, info.code) << info.out;
    EXPECT_TRUE(QString::fromStdString(info.out).contains("lvid=OURVOL")) << info.out;
    EXPECT_TRUE(QString::fromStdString(info.out).contains("vid=OURVOL")) << info.out;
    // The integrity descriptor gives 2.01 the read revision 2.00, and 2.60 2.50.
    const std::uint16_t readRevision = revision == UDF_201   ? 0x0200
                                       : revision == UDF_260 ? 0x0250
                                                             : UdfRevisionNumber(revision);
    EXPECT_TRUE(QString::fromStdString(info.out).contains(
        QString::asprintf("udfrev=%x.%02x\n", readRevision >> 8, readRevision & 0xFF)))
        << info.out;
    EXPECT_TRUE(QString::fromStdString(info.out).contains("numfiles=1\nnumdirs=1\n")) << info.out;
    EXPECT_TRUE(QString::fromStdString(info.out).contains("integrity=closed")) << info.out;

    const auto list = RunTool("7z", {"l", path}, ToolOptions().MergeErr());
    EXPECT_EQ(0, list.code) << list.out;
    EXPECT_TRUE(QString::fromStdString(list.out).contains(QString::fromUtf8("h\u00e9llo.txt"))) << list.out;
    const auto extract =
        RunTool("7z", {"x", "-y", "-o" + QString::fromStdString(dir.string()), path}, ToolOptions().MergeErr());
    EXPECT_EQ(0, extract.code) << extract.out;
    EXPECT_EQ("ours!\n", fenwix::test::ReadFile(dir / QString::fromUtf8("h\u00e9llo.txt").toStdString()));
  }
}

}  // namespace
