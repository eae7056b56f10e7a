// Small ISO 9660 and Joliet images made in the test, one structure at a time: folder
// numbering, names, multi-extent files, the record walk, and hostile lengths.

#include <gtest/gtest.h>

#include "image/iso/IsoBytes.h"
#include "image/iso/IsoRecords.h"
#include "image/iso/IsoVD.h"
#include "image/read/FileSystemReader.h"

namespace {

// Fixed layout in 2048-byte sectors: the descriptors at 16 and 17, their terminator at 18, the
// path table at 19 and the root folder at 21. The tests put other folders at 22 and 23 and file
// extents from 40 up.
constexpr std::uint32_t kPvd = 16, kSvd = 17, kPathTable = 19, kRootDir = 21;

// One folder of the path table. Parent is the 1-based position of the parent in the same table,
// and the root names itself with 1.
struct TEntry {
  QByteArray Name;  // raw identifier bytes
  std::uint32_t Extent;
  std::uint16_t Parent;
};

// Builds an image in memory that starts out as zeros. PathTable writes the table and descriptors;
// Folder then starts a folder's sector and returns the offset at which Record appends, and each
// Record returns the next offset. A test that damages a structure does so after these calls, since
// they would write over it.
class TCraftedIso {
 public:
  explicit TCraftedIso(std::uint32_t sectors = 64) : Image(static_cast<std::size_t>(sectors) * 2048) {}

  std::span<std::uint8_t> Sector(std::uint32_t lba) {
    return std::span<std::uint8_t>(Image).subspan(std::size_t{lba} * 2048, 2048);
  }

  void Descriptor(std::uint32_t lba, bool joliet, std::uint32_t pathTableSize) {
    TIsoVD vd;
    if (joliet) {
      vd.SetVolumeDescriptorType(2);
      vd.SetJolietLevel(3);
    }
    vd.SetVolumeSpaceSize(static_cast<std::uint32_t>(Image.size() / 2048));
    vd.SetLogicalBlockSize(2048);
    vd.SetPathTableSize(pathTableSize);
    vd.SetLPathTableLocation(kPathTable);
    std::copy(vd.pVd().begin(), vd.pVd().end(), Sector(lba).begin());
    // Both kinds put the terminator in sector 18: 17 + 1 for Joliet, 16 + 2 for the primary. A
    // plain image therefore leaves sector 17 zero.
    auto end = Sector(lba + (joliet ? 1 : 2));
    end[0] = 255;
    std::memcpy(end.data() + 1, "CD001", 5);
    end[6] = 1;
  }

  // Writes the path table and the primary descriptor that points at it.
  void PathTable(const std::vector<TEntry>& entries, bool joliet = false) {
    std::size_t at = 0;
    for (const TEntry& e : entries) {
      const auto id = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(e.Name.data()),
                                                    static_cast<std::size_t>(e.Name.size()));
      // The running offset is also the table size stored in the descriptor. An entry takes 8 bytes
      // plus its name, padded to an even length: the root 10, "DOCS" 12 and "OLD" 12, so 34
      // together.
      at +=
          WriteIsoPathTableEntry(Sector(kPathTable).subspan(at), TPathTableOrder::LittleEndian, e.Extent, e.Parent, id);
    }
    Descriptor(joliet ? kSvd : kPvd, joliet, static_cast<std::uint32_t>(at));
    // A Joliet image gets a primary descriptor too, but with an empty path table, so the folders
    // can only be found through the supplementary one.
    if (joliet) Descriptor(kPvd, false, 0);
  }

  // A folder's records: ".", "..", then the files; answers the end offset.
  std::size_t Record(std::uint32_t lba, std::size_t at, const QByteArray& id, std::uint32_t extent,
                     std::uint32_t length, std::uint8_t flags) {
    TIsoDirRecordFields f;
    f.Extent = extent;
    f.DataLength = length;
    f.Flags = flags;
    f.ModifiedUtc = EncodeDateTime(2021, 3, 4, 5, 6, 7);
    f.BiasMinutes = 60;
    f.Identifier = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(id.data()),
                                                 static_cast<std::size_t>(id.size()));
    // The span runs from the record to the end of the image, not of the sector, so the offset may
    // go beyond 2048 in a longer folder.
    return at + WriteIsoDirRecord(std::span<std::uint8_t>(Image).subspan(std::size_t{lba} * 2048 + at), f);
  }
  // Returns 68, the size of the two 34-byte records. tableLength goes into the "." record, the
  // length the reader takes for the folder. The ".." record names the root even for a deeper
  // folder, so nesting in these tests rests on the path table.
  std::size_t Folder(std::uint32_t lba, std::uint32_t tableLength = 2048) {
    std::size_t at = Record(lba, 0, QByteArray(1, '\0'), lba, tableLength, kIsoFlagDirectory);
    return Record(lba, at, QByteArray(1, '\1'), kRootDir, 2048, kIsoFlagDirectory);
  }

  bool Read(TFileSystemReadResult& r) {
    TMemorySectorSource source(Image);
    return ReadFileSystem(source, 0, {}, r);
  }

  std::vector<std::uint8_t> Image;
};

// Joliet identifiers hold the high byte first: "a;b" becomes 00 61 00 3B 00 62.
QByteArray Utf16Be(const QString& s) {
  QByteArray b;
  for (QChar c : s) b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  return b;
}

TEST(CraftedIso, PathTableNumbersFoldersAndFindsParents) {
  TCraftedIso iso;
  // By position the root is 1, DOCS 2 and OLD 3. OLD names 2 as its parent and so belongs below
  // DOCS, although the sector of DOCS holds no record for it.
  iso.PathTable({{QByteArray(1, '\0'), kRootDir, 1}, {"DOCS", 22, 1}, {"OLD", 23, 2}});
  std::size_t at = iso.Folder(kRootDir);
  at = iso.Record(kRootDir, at, "DOCS", 22, 2048, kIsoFlagDirectory);
  iso.Record(kRootDir, at, "README.TXT;1", 40, 6, 0);
  iso.Folder(22);
  iso.Folder(23);
  // Folder is called again just for its offset; it writes the same bytes as the line before.
  iso.Record(23, iso.Folder(23), "A.TXT;1", 41, 3, kIsoFlagHidden);

  TFileSystemReadResult r;
  ASSERT_TRUE(iso.Read(r)) << r.Log.join("; ").toStdString();
  EXPECT_EQ(r.Kind, TFsReadKind::Iso);
  ASSERT_EQ(r.Root.Dirs.size(), 1u);
  const TImportedDir& docs = *r.Root.Dirs[0];
  EXPECT_EQ(docs.Name, "DOCS");
  EXPECT_EQ(docs.OnMediaDirIndex, 2);
  ASSERT_EQ(docs.Dirs.size(), 1u);
  EXPECT_EQ(docs.Dirs[0]->Name, "OLD");
  EXPECT_EQ(docs.Dirs[0]->OnMediaDirIndex, 3);
  ASSERT_EQ(docs.Dirs[0]->Files.size(), 1u);
  EXPECT_EQ(docs.Dirs[0]->Files[0].Attributes, 2u);  // existence bit: hidden

  ASSERT_EQ(r.Root.Files.size(), 1u);  // the folder record DOCS is not a file
  const TImportedFile& readme = r.Root.Files[0];
  EXPECT_EQ(readme.Name, "README.TXT");
  EXPECT_EQ(readme.Size, 6);
  ASSERT_EQ(readme.Fragments.size(), 1u);
  EXPECT_EQ(readme.Fragments[0].LBA, 40u);
  EXPECT_EQ(readme.Fragments[0].alloc_len, 1u);
  EXPECT_EQ(readme.Times.Biais, 60);
  EXPECT_DOUBLE_EQ(readme.Times.modification_time, EncodeDateTime(2021, 3, 4, 5, 6, 7));
  EXPECT_DOUBLE_EQ(r.Root.Times.Creation_time, EncodeDateTime(2021, 3, 4, 5, 6, 7));
}

TEST(CraftedIso, JolietNamesLoseAVersionSuffixWithoutDigitCheck) {
  TCraftedIso iso;
  // The Joliet root is named by two zero bytes here, which still makes a 10-byte entry.
  iso.PathTable({{QByteArray(2, '\0'), kRootDir, 1}}, true);
  std::size_t at = iso.Folder(kRootDir);
  at = iso.Record(kRootDir, at, Utf16Be("a;b"), 40, 1, 0);
  at = iso.Record(kRootDir, at, Utf16Be("Long name;1"), 41, 1, 0);
  iso.Record(kRootDir, at, Utf16Be(QString::fromUtf8("Ünïcødé")), 42, 1, 0);
  TFileSystemReadResult r;
  ASSERT_TRUE(iso.Read(r));
  EXPECT_EQ(r.Kind, TFsReadKind::Joliet);
  ASSERT_EQ(r.Root.Files.size(), 3u);
  EXPECT_EQ(r.Root.Files[0].Name, "a");
  EXPECT_EQ(r.Root.Files[1].Name, "Long name");
  EXPECT_EQ(r.Root.Files[2].Name, QString::fromUtf8("Ünïcødé"));
}

TEST(CraftedIso, MultiExtentFileIsOneFile) {
  TCraftedIso iso;
  iso.PathTable({{QByteArray(1, '\0'), kRootDir, 1}});
  std::size_t at = iso.Folder(kRootDir);
  // The largest multiple of 2048 that fits in 32 bits, 4294965248 bytes or 2097151 sectors. The
  // second part thus starts at sector 2097251.
  const std::uint32_t part = 0xFFFFF800;
  // Flag 0x80 says that another record of the same file follows; the record without it closes the
  // file. The extents lie far outside the 64-sector image, and the read is still expected to
  // succeed, as only the records matter here.
  at = iso.Record(kRootDir, at, "BIG.DAT;1", 100, part, 0x80);
  at = iso.Record(kRootDir, at, "BIG.DAT;1", 100 + part / 2048, 5, 0);
  iso.Record(kRootDir, at, "NEXT.TXT;1", 50, 1, 0);
  TFileSystemReadResult r;
  ASSERT_TRUE(iso.Read(r));
  ASSERT_EQ(r.Root.Files.size(), 2u);
  const TImportedFile& big = r.Root.Files[0];
  EXPECT_EQ(big.Name, "BIG.DAT");
  EXPECT_EQ(big.Size, std::int64_t{part} + 5);
  ASSERT_EQ(big.Fragments.size(), 2u);
  EXPECT_EQ(big.Fragments[1].LBA, 100 + part / 2048);
  EXPECT_EQ(r.Root.Files[1].Name, "NEXT.TXT");
}

TEST(CraftedIso, ZeroLengthRecordSkipsToTheNextSector) {
  TCraftedIso iso;
  iso.PathTable({{QByteArray(1, '\0'), kRootDir, 1}});
  // The folder is 4096 bytes long, sectors 21 and 22. The records in the first end at 68 + 40 =
  // 108, and the zero byte there has to send the walk on to offset 2048, where B.TXT begins.
  iso.Record(kRootDir, iso.Folder(kRootDir, 4096), "A.TXT;1", 40, 1, 0);
  iso.Record(kRootDir + 1, 0, "B.TXT;1", 41, 1, 0);
  TFileSystemReadResult r;
  ASSERT_TRUE(iso.Read(r));
  ASSERT_EQ(r.Root.Files.size(), 2u);
  EXPECT_EQ(r.Root.Files[1].Name, "B.TXT");
}

// Hostile lengths and numbers: each read gives false with a log line, keeps what it
// could read, and never allocates what the image claims.
TEST(CraftedIso, HostileStructuresFailClearly) {
  struct TCase {
    const char* name;
    std::function<void(TCraftedIso&)> spoil;
    std::size_t rootFiles;  // what is still read
  };
  // The offsets patched are the length in the "." record (10), the path table size in the
  // descriptor (132), and the extent (2) and parent (6) of a path table entry; SUB's entry starts
  // at byte 10. A folder length of 120 cuts into TWO.TXT at 110 to 151, so only ONE.TXT is left. A
  // bad parent of SUB leaves both root files.
  const std::vector<TCase> cases = {
      {"directory length 4 GiB",
       [](TCraftedIso& iso) { PutLittleEndian32(iso.Sector(kRootDir).subspan(10), 0xFFFFFFFF); }, 0},
      {"path table size 4 GiB", [](TCraftedIso& iso) { PutLittleEndian32(iso.Sector(kPvd).subspan(132), 0xFFFFFFF0); },
       0},
      {"record passing the table's end",
       [](TCraftedIso& iso) { PutLittleEndian32(iso.Sector(kRootDir).subspan(10), 120); }, 1},
      {"parent after the folder",
       [](TCraftedIso& iso) { PutLittleEndian16(iso.Sector(kPathTable).subspan(10 + 6), 9); }, 2},
      {"directory outside the image",
       [](TCraftedIso& iso) { PutLittleEndian32(iso.Sector(kPathTable).subspan(2), 0x7FFFFFFF); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCraftedIso iso;
    iso.PathTable({{QByteArray(1, '\0'), kRootDir, 1}, {"SUB", 22, 1}});
    std::size_t at = iso.Folder(kRootDir);
    at = iso.Record(kRootDir, at, "ONE.TXT;1", 40, 1, 0);  // 68-109, then TWO to 151
    iso.Record(kRootDir, at, "TWO.TXT;1", 41, 1, 0);
    iso.Folder(22);
    // The damage comes last, on an image that is otherwise complete, so the failure can be put
    // down to this one change.
    c.spoil(iso);
    TFileSystemReadResult r;
    EXPECT_FALSE(iso.Read(r));
    EXPECT_FALSE(r.Log.isEmpty());
    EXPECT_EQ(r.Root.Files.size(), c.rootFiles);
  }
}

}  // namespace
