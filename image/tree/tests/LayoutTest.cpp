// Where the session's structures land, what the written tables hold, and the
// sessions that are refused. Generated trees check that every size computed before
// writing equals the bytes written.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "image/iso/IsoBytes.h"
#include "image/iso/IsoRecords.h"
#include "image/tree/tests/TreeFixture.h"
#include "image/udf/UdfPrimitives.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

// Small trees made from invented directory entries are laid out by BuildStructures, and the
// resulting cache file is read back in 2048-byte sectors and checked against the positions the
// tree reports. FindData supplies the entries, BuildCache runs the build and returns its bytes,
// and the helpers decode anchors and directory records from them. Volume() is read after the
// build, which settles the positions. Those positions are disc sectors, while the cache counts
// from the session's start and leaves out the file data, so some tests convert between the two.
// The generated trees go further and write whole images for external tools to judge.
TFindData FindData(const QString& name, std::int64_t size, std::uint32_t attributes = 0) {
  TFindData fd;
  fd.fileName = name;
  fd.size = size;
  fd.attributes = attributes;
  fd.lastWriteTime = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5), Qt::UTC);
  return fd;
}

// Owns the cache file's bytes. The spans handed out by Sector point into them, so the cache has to
// outlive every span taken from it.
struct TCache {
  std::string bytes;
  // The number counts sectors of the cache, not of the disc: Sector(16) covers bytes 32768 to
  // 34815.
  std::span<const std::uint8_t> Sector(std::int64_t n) const {
    EXPECT_LE(static_cast<std::size_t>((n + 1) * 2048), bytes.size()) << n;
    return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * 2048, 2048);
  }
};

// Builds the structures only; the cache file stays for inspection.
TCache BuildCache(TImageTree& tree, bool expectOk = true) {
  const fs::path p = fenwix::test::MakeTempDir("cache") / "c.cache";
  // Only the returned result is compared here. A session refused by an exception passes through to
  // the caller, which is how RefusedSessions sees it.
  EXPECT_EQ(expectOk, tree.BuildStructures(QString::fromStdString(p.string()), true));
  return {fenwix::test::ReadFile(p)};
}

// An anchor volume descriptor pointer has tag identifier 2, and its tag repeats, at byte 12, the
// disc sector it was written to. The location is passed separately because a cache sector and its
// disc sector can differ. The tag is validated over the descriptor's 512 bytes, not the whole
// sector.
bool IsAnchor(std::span<const std::uint8_t> s, std::uint32_t location) {
  return GetLittleEndian16(s) == 2 && GetLittleEndian32(s.subspan(12)) == location && UdfTagIsValid(s.first(512));
}

// Rounds up to a multiple of m: 188 with 16 gives 203 / 16 = 12, times 16 = 192.
std::int64_t AlignUp(std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; }

TEST(SessionLayout, IsoOnly) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  // Undoes part of the chained assignment above, leaving plain ISO with file versions.
  tree.IncludeJoliet = false;
  tree.rootdir().AddDir(FindData("D", 0, FILE_ATTRIBUTE_DIRECTORY));
  const TCache c = BuildCache(tree);
  const auto& v = tree.Volume();
  // The fixed order is descriptor 16, terminator 17, the two path tables 18 and 19, then one
  // sector of records each for the root and D at 20 and 21. The volume therefore ends at 22.
  EXPECT_EQ(16u, v.Iso.VDLba);
  EXPECT_EQ(18u, v.Iso.LPathTableLba);
  EXPECT_EQ(19u, v.Iso.MPathTableLba);
  EXPECT_EQ(20u, v.Iso.DRTLba);
  EXPECT_EQ(22, v.VolumeSize);
  // 188 sectors are padded to 192, so the image is longer than the volume it declares.
  EXPECT_EQ(AlignUp(22 + 166, 16), tree.ImageSize());
  EXPECT_EQ(255, c.Sector(17)[0]);
  // Byte 80 of the primary volume descriptor holds the volume space size, little-endian half
  // first. It must be the 22 used sectors, not the padded 192.
  EXPECT_EQ(22u, GetLittleEndian32(c.Sector(16).subspan(80)));
  ASSERT_EQ(static_cast<std::size_t>(tree.ImageSize() * 2048), c.bytes.size());
  for (std::int64_t s = v.VolumeSize; s < tree.ImageSize(); ++s)
    ASSERT_TRUE(std::all_of(c.Sector(s).begin(), c.Sector(s).end(), [](auto b) { return b == 0; })) << s;
}

TEST(SessionLayout, EmptyTreeTablesAndIds) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeUdf = true;
  const TCache c = BuildCache(tree);
  const auto& v = tree.Volume();
  // The root alone takes 8 fixed bytes, a one-byte identifier and a pad byte.
  EXPECT_EQ(10u, v.Iso.PathTablesSize);
  EXPECT_EQ(10u, v.Joliet.PathTablesSize);
  EXPECT_EQ(1u, v.Iso.DRTAllocation);
  // An empty UDF directory still holds its parent entry: 38 fixed bytes with no name, padded to a
  // multiple of four.
  EXPECT_EQ(40u, tree.rootdir().Udf_directory_size());
  EXPECT_EQ(0u, tree.rootdir().Unique_ID());
  EXPECT_EQ(16u, v.Udf.MaxUniqueId);
  // The root: its file entry and one sector of identifiers after the file set.
  EXPECT_EQ(v.Udf.RootDirectoryLba + 4, v.DataLba);
}

TEST(SessionLayout, UdfOnly102) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeIso = tree.IncludeJoliet = false;
  tree.IncludeUdf = true;
  tree.rootdir().AddFile("/x", FindData("f", 0));
  const TCache c = BuildCache(tree);
  const auto& u = tree.Volume().Udf;
  // Without ISO and Joliet there is no volume descriptor to write, so the set terminator moves up
  // to sector 16 and the UDF recognition sequence starts right behind it.
  EXPECT_EQ(255, c.Sector(16)[0]);
  EXPECT_EQ(17u, u.BVRSLba);
  // Byte 0 of a recognition descriptor is its structure type, so the identifier is compared from
  // byte 1. NSR02 belongs to revision 1.02; the 2.50 test expects NSR03.
  EXPECT_EQ(0, std::memcmp(c.Sector(18).data() + 1, "NSR02", 5));
  EXPECT_EQ(32u, u.MVDSLba);
  EXPECT_EQ(48u, u.RVDSLba);
  EXPECT_EQ(64u, u.LVISLba);
  EXPECT_EQ(257u, u.RootDirectoryLba);
  EXPECT_TRUE(IsAnchor(c.Sector(256), 256));
  const std::int64_t last = tree.ImageSize() - 1;
  // The trailing area is filled with anchors up to the last sector, each tagged with its own
  // number. In this tree, cache and disc sectors coincide, so s serves for both.
  for (std::int64_t s = tree.InCacheTrailingDataStartLba(); s <= last; ++s)
    ASSERT_TRUE(IsAnchor(c.Sector(s), static_cast<std::uint32_t>(s))) << s;
  EXPECT_GE(tree.InCacheTrailingDataSize(), 256u);
}

TEST(SessionLayout, MultisessionOffsetsEveryFixedSector) {
  constexpr std::uint32_t S = 100000;
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeUdf = true;
  tree.SetNewSessionStartLba(S);
  tree.rootdir().AddFile("/x", FindData("f", 0));
  const TCache c = BuildCache(tree);
  const auto& v = tree.Volume();
  EXPECT_EQ(S + 16, v.Iso.VDLba);
  EXPECT_EQ(S + 17, v.Joliet.VDLba);
  EXPECT_EQ(S + 32, v.Udf.MVDSLba);
  EXPECT_EQ(S + 256, v.Udf.AnchorLba);
  // With UDF present the path tables cannot follow the volume descriptors directly; they start
  // behind the anchor at 256.
  EXPECT_EQ(S + 257, v.Iso.LPathTableLba);
  // VolumeSize is the sector where the volume ends, counted from the start of the disc, and not
  // the length of this session.
  EXPECT_GT(v.VolumeSize, S);
  // The cache's first sector is S.
  EXPECT_EQ(static_cast<std::uint32_t>(v.VolumeSize), GetLittleEndian32(c.Sector(16).subspan(80)));
  EXPECT_TRUE(IsAnchor(c.Sector(256), S + 256));
  // Rearranged, this says that PartitionStart + PartitionSize equals VolumeSize: the partition
  // reaches exactly to the end of the volume.
  EXPECT_EQ(S + v.Udf.PartitionSize, v.VolumeSize - (v.Udf.PartitionStart - S));
}

TEST(SessionLayout, OpenSessionHasNoFileSetTerminator) {
  for (const bool last : {true, false}) {
    TImageTree tree;
    tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
    tree.IncludeIso = tree.IncludeJoliet = false;
    tree.IncludeUdf = true;
    tree.SetLastSession(last);
    const TCache c = BuildCache(tree);
    const auto& u = tree.Volume().Udf;
    // The file set descriptor is at RootDirectoryLba. In a closed session a terminating descriptor
    // (tag 8) follows it; in an open one the next sector already holds a file entry (tag 261). The
    // extent length checked below shrinks from two sectors to one accordingly.
    EXPECT_EQ(last ? 8 : 261, GetLittleEndian16(c.Sector(u.RootDirectoryLba + 1))) << last;
    // The logical volume descriptor's file set extent (ECMA-167 3/10.6.13).
    EXPECT_EQ(last ? 4096u : 2048u, GetLittleEndian32(c.Sector(u.MVDSLba + 3).subspan(248)));
  }
}

TEST(SessionLayout, Udf250MirrorsItsMetadata) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeIso = tree.IncludeJoliet = false;
  tree.IncludeUdf = true;
  tree.SetUDF_Rev(UDF_250);
  TDirEntry* d = tree.rootdir().AddDir(FindData("folder", 0, FILE_ATTRIBUTE_DIRECTORY));
  for (int i = 0; i < 40; ++i) d->AddFile("/x", FindData(QString("file %1").arg(i), 100));
  const TCache c = BuildCache(tree);
  const auto& v = tree.Volume();
  const auto& u = v.Udf;
  EXPECT_EQ(288u, u.PartitionStart);
  EXPECT_EQ(320u, u.RootDirectoryLba);
  // Data has to begin a whole number of 32-sector units after the partition start at 288. The root
  // at 320 is one such unit in.
  EXPECT_EQ(0u, (v.DataLba - 288) % 32);
  EXPECT_EQ(0, std::memcmp(c.Sector(17).data() + 1, "NSR03", 5));
  // MirrorMetaDataFileStart counts from the partition start, so 288 turns it into a disc sector.
  // The reserve descriptor sequence comes after the mirror's whole allocation and 32 more sectors.
  EXPECT_EQ(u.MirrorMetaDataFileStart + u.FileSystemAllocation + 288 + 32, u.RVDSLba);
  // Cache sectors of the trailing area are offset from their disc sectors.
  const std::int64_t shift = std::int64_t{tree.InCacheTrailingDataStartLba()} - tree.InCacheTrailingDataOffset();
  const std::int64_t mirror = 288 + std::int64_t{u.MirrorMetaDataFileStart} - shift;
  // The first sector of each copy is left out of the comparison because it holds that copy's own
  // file entry, which differs between the two.
  const std::size_t n = static_cast<std::size_t>(u.FileSystemAllocation - 1) * 2048;
  EXPECT_EQ(c.bytes.substr(std::size_t{289} * 2048, n),
            c.bytes.substr(static_cast<std::size_t>((mirror + 1) * 2048), n));
  // The ICB tag starts at byte 16 of a file entry and has the file type at its byte 11. Type 251
  // marks the metadata mirror file.
  EXPECT_EQ(251, c.Sector(mirror)[16 + 11]);
  // The cache ends at this sector because the file data is not in it. The last anchor is found by
  // its cache position but still carries its disc sector.
  const std::int64_t end = tree.ImageSize() - shift;
  EXPECT_TRUE(IsAnchor(c.Sector(end - 1), static_cast<std::uint32_t>(tree.ImageSize() - 1)));
  EXPECT_EQ(static_cast<std::size_t>(end * 2048), c.bytes.size());
}

// ECMA-119 6.9.1: by level, then parent number, then identifier, whatever order the
// folders were created in.
TEST(SessionLayout, PathTablesFollowEcmaOrder) {
  TImageTree tree;
  tree.IncludeIso = true;
  // Z is created before A on purpose. The expected numbering is root 1, A 2, Z 3, AA 4, ZZ 5,
  // which creation order would not give.
  TDirEntry* z = tree.rootdir().AddDir(FindData("Z", 0, FILE_ATTRIBUTE_DIRECTORY));
  TDirEntry* a = tree.rootdir().AddDir(FindData("A", 0, FILE_ATTRIBUTE_DIRECTORY));
  TDirEntry* zz = z->AddDir(FindData("ZZ", 0, FILE_ATTRIBUTE_DIRECTORY));
  TDirEntry* aa = a->AddDir(FindData("AA", 0, FILE_ATTRIBUTE_DIRECTORY));
  const TCache c = BuildCache(tree);
  const auto& iso = tree.Volume().Iso;
  const auto L = c.Sector(iso.LPathTableLba), M = c.Sector(iso.MPathTableLba);
  std::size_t at = 10;  // after the root
  std::uint32_t number = 2;
  for (TDirEntry* d : {a, z, aa, zz}) {
    EXPECT_EQ(number++, d->iso_dir_index());
    // Parents are named by their number in the table: AA refers to A as 2, ZZ to Z as 3, and the
    // top folders to the root as 1.
    const std::uint16_t parent = d == zz ? 3 : d == aa ? 2 : 1;
    // An entry has the extent at byte 2 and the parent number at byte 6. The L table stores them
    // little-endian and the M table big-endian, with entries at equal offsets in both.
    EXPECT_EQ(d->IsoDirectoryRecordTableLba(), GetLittleEndian32(L.subspan(at + 2)));
    EXPECT_EQ(d->IsoDirectoryRecordTableLba(), GetBigEndian32(M.subspan(at + 2)));
    EXPECT_EQ(parent, GetLittleEndian16(L.subspan(at + 6)));
    EXPECT_EQ(parent, GetBigEndian16(M.subspan(at + 6)));
    at += IsoPathTableEntryLength(L[at]);
  }
  EXPECT_EQ(iso.PathTablesSize, at);
}

TEST(SessionLayout, ConstructionDefaults) {
  const TImageTree tree;
  EXPECT_TRUE(tree.IncludeSystem && tree.IncludeHidden);
  // No file system is selected by default, so the tests that build a session switch on what they
  // need.
  EXPECT_FALSE(tree.IncludeIso || tree.IncludeJoliet || tree.IncludeUdf || tree.IncludeIsoFileVersion);
  EXPECT_EQ(4096, tree.CacheFileBelowSize());
  EXPECT_EQ(cache_none, tree.CacheStrategy());
  EXPECT_TRUE(tree.LastSession());
  EXPECT_EQ(UDF_102, tree.UDF_Rev());
}

TEST(SessionLayout, Udf250SaysOnceThatItLeavesIsoAndJolietOut) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeUdf = true;
  tree.SetUDF_Rev(UDF_250);
  std::vector<QString> warnings;
  tree.OnLog = [&](QObject*, TLog_Kind k, const QString& t, const TFormatArgs& a) {
    // Other kinds of log message are ignored, so the count below covers warnings alone.
    if (k == LK_WARNING) warnings.push_back(SafeFormat(t, a));
  };
  BuildCache(tree);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_TRUE(warnings[0].contains("left out")) << warnings[0].toStdString();
  // Sector 0 shows that no ISO descriptor was placed although IncludeIso had been set.
  EXPECT_EQ(0u, tree.Volume().Iso.VDLba);
}

// The identifiers of a directory table in the order written.
std::vector<std::string> TableNames(const TCache& c, std::uint32_t lba, std::uint32_t length,
                                    std::vector<std::size_t>* offsets = nullptr) {
  std::vector<std::string> names;
  const auto table = std::span(
      reinterpret_cast<const std::uint8_t*>(c.bytes.data()) + static_cast<std::ptrdiff_t>(lba) * 2048, length);
  for (std::size_t at = 0; at < length;) {
    // A zero length byte means the rest of this block is unused, since a record may not cross into
    // the next one. The walk jumps to the next block: from 2046 to 2048.
    if (table[at] == 0) {
      at = (at / 2048 + 1) * 2048;
      continue;
    }
    const auto r = ReadIsoDirRecord(table.subspan(at));
    names.emplace_back(r.Identifier.begin(), r.Identifier.end());
    if (offsets) offsets->push_back(at);
    at += r.Length;
  }
  return names;
}

TEST(SessionLayout, RecordsAreSortedMadeDistinctAndNeverCrossABlock) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeIsoFileVersion = false;
  // In ISO the names are upper-cased, so a.txt and A.TXT collide and one becomes A~1.TXT. Joliet
  // keeps the case and needs no change.
  for (const char* n : {"b.txt", "a.txt", "A.TXT"}) tree.rootdir().AddFile("/x", FindData(n, 1));
  TDirEntry* big = tree.rootdir().AddDir(FindData("big", 0, FILE_ATTRIBUTE_DIRECTORY));
  // 68 + 30 x 64 + 58 = 2046 bytes: the next record starts the second block.
  for (int i = 0; i < 30; ++i)
    big->AddFile("/x", FindData(QString("F%1").arg(i, 2, 10, QChar('0')) + QString(28, 'X'), 1));
  big->AddFile("/x", FindData("G" + QString(24, 'X'), 1));
  // This record needs 34 bytes and only 2 are left in the first block.
  big->AddFile("/x", FindData("H", 1));
  const TCache c = BuildCache(tree);
  const auto root =
      TableNames(c, tree.rootdir().IsoDirectoryRecordTableLba(), tree.rootdir().IsoDirectoryRecordTableLength());
  // The first two identifiers, bytes 0 and 1, stand for the folder itself and its parent.
  EXPECT_EQ((std::vector<std::string>{std::string(1, '\0'), "\1", "A.TXT", "A~1.TXT", "B.TXT", "BIG"}), root);
  const auto joliet =
      TableNames(c, tree.rootdir().JolietDirectoryRecordTableLba(), tree.rootdir().JolietDirectoryRecordTableLength());
  std::vector<std::string> jolietNames;
  for (const std::string& n : joliet) {
    std::string ascii;
    // Joliet names are big-endian 16-bit units, so the odd bytes are the ASCII characters. The
    // one-byte identifiers of the folder and its parent come out empty.
    for (std::size_t i = 1; i < n.size(); i += 2) ascii += n[i];
    jolietNames.push_back(ascii);
  }
  EXPECT_EQ((std::vector<std::string>{"", "", "A.TXT", "a.txt", "b.txt", "big"}), jolietNames);
  std::vector<std::size_t> offsets;
  const auto names = TableNames(c, big->IsoDirectoryRecordTableLba(), big->IsoDirectoryRecordTableLength(), &offsets);
  EXPECT_EQ(4096u, big->IsoDirectoryRecordTableLength());
  ASSERT_EQ("H", names.back());
  EXPECT_EQ(2048u, offsets.back());
  EXPECT_EQ(2046u - 58, offsets[offsets.size() - 2]);
}

TEST(SessionLayout, RefusedSessions) {
  const fs::path dir = fenwix::test::MakeTempDir("huge");
  const fs::path huge = dir / "huge.bin";
  { std::ofstream(huge).put('x'); }
  // Resizing sets the length to one byte over 4 GiB without writing that much data.
  fs::resize_file(huge, (1ULL << 32) + 1);
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  ScanInto(tree.rootdir(), dir);
  try {
    BuildCache(tree);
    ADD_FAILURE() << "a 4 GiB file without UDF";
  } catch (const EQelBadInput& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("4 GiB")) << e.what();
  }
  // The same tree is built again after the refusal; UDF can describe the file, so the session is
  // now accepted.
  tree.IncludeUdf = true;
  BuildCache(tree);
  // 4 GiB is 2097152 sectors, and the one extra byte takes another: 2097153 in all.
  EXPECT_EQ(2u + (1ULL << 32) / 2048, static_cast<std::uint64_t>(tree.DataAllocationSize()) + 1);

  TImageTree late;

  late.IncludeIso = late.IncludeJoliet = late.IncludeIsoFileVersion = true;
  late.IncludeIso = late.IncludeJoliet = false;
  late.IncludeUdf = true;
  late.SetUDF_Rev(UDF_260);
  late.SetNewSessionStartLba(5000);
  EXPECT_THROW(BuildCache(late), EQelBadInput);

  // Files of an earlier session below the new partition cannot be reached from it.
  TImageTree ms;
  ms.IncludeIso = ms.IncludeJoliet = ms.IncludeIsoFileVersion = true;
  ms.IncludeUdf = true;
  ms.SetNewSessionStartLba(1000);
  ms.rootdir().AddFile("/img/old", 0, TOn_Media_File_Time{}, "old", {{300, 1, 10}}, 10);
  EXPECT_THROW(BuildCache(ms), EQelBadInput);
  ms.IncludeUdf = false;
  BuildCache(ms);
  // Without UDF the old file is accepted and keeps its place at sector 300, below the new
  // session's start.
  EXPECT_EQ(300u, ms.rootdir().File(0)->MediaStartLba());
}

// Random trees of every shape: BuildStructures fails when a table, a path table or a
// UDF directory writes other than it was sized, and the stream delivers ImageSize.
TEST(SessionLayout, SizesComputedEqualBytesWrittenOverGeneratedTrees) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(20261215);
  const QStringList pieces{"a", "Long name with spaces", "ünï", "日本", "x.y.z", "UPPER", QString(90, u'w'), "dot."};
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    TImageTree tree;
    tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
    tree.IncludeIso = round % 4 != 3;
    tree.IncludeJoliet = round % 3 != 0;
    // UDF is forced on in the rounds that switch ISO off, so that no round is left without a file
    // system; round 3 would otherwise have none.
    tree.IncludeUdf = round % 2 == 0 || round % 4 == 3;
    tree.SetUDF_Rev(static_cast<TUDF_Revision>(1 + round % 6));
    tree.IncludeCGMSInISO = round % 5 == 1;
    tree.IncludeIsoFileVersion = round % 7 != 2;
    tree.SetIsoLevel1(round % 6 == 4);
    std::vector<TDirEntry*> dirs{&tree.rootdir()};
    const int folders = static_cast<int>(rng() % 30);
    for (int i = 0; i < folders; ++i) {
      // Any folder made so far may be the parent, which gives nested trees of irregular depth.
      TDirEntry* parent = dirs[rng() % dirs.size()];
      if (parent->Udf_directory_link_count() >= 7) parent = &tree.rootdir();
      dirs.push_back(
          parent->AddDir(FindData(pieces[rng() % pieces.size()] + QString::number(i), 0, FILE_ATTRIBUTE_DIRECTORY)));
    }
    const int files = static_cast<int>(rng() % 300);
    for (int i = 0; i < files; ++i) {
      const std::int64_t size = rng() % 4 == 0 ? 0 : static_cast<std::int64_t>(rng() % 100000);
      // The number repeats every seven files, so equal names can meet in one folder and have to be
      // made distinct.
      dirs[rng() % dirs.size()]->AddFile(
          "/absent", FindData(pieces[rng() % pieces.size()] + QString::number(i % 7) + ".dat", size));
    }
    const fs::path img = fenwix::test::MakeTempDir("gen") / "g.iso";
    // Sources are absent: the stream zero-fills them, as the user chose.
    tree.ContinueOnFileError = true;
    const std::int64_t written = BuildImage(tree, img);
    ASSERT_EQ(tree.ImageSize() * 2048, written);
    if (tree.IncludeIso) {
      const auto vfy = RunTool("isovfy", {QString::fromStdString(img.string())}, ToolOptions().MergeErr());
      EXPECT_NE(std::string::npos, vfy.out.find("No errors found")) << vfy.out;
    }
    if (tree.IncludeUdf) {
      EXPECT_EQ(0, RunTool("udfinfo", {QString::fromStdString(img.string())}, ToolOptions().MergeErr()).code);
    }
  }
}

}  // namespace

namespace {

TEST(SessionLayout, LongFolderNamesHaveTheSameIdentifierInPathTableAndRecord) {
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  // 120 characters exceed what the Joliet record keeps. A path table holding the uncut name would
  // need 240 bytes for it instead of 220.
  tree.rootdir().AddDir(FindData(QString(120, u'f'), 0, FILE_ATTRIBUTE_DIRECTORY));
  BuildCache(tree);
  // Root 10 bytes, then 8 + the 110 characters of the folder's Joliet record.
  EXPECT_EQ(10u + 8 + 220, tree.Volume().Joliet.PathTablesSize);
}

}  // namespace
