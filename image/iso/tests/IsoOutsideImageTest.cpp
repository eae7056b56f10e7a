// Images made by genisoimage and xorriso read with our structures, record by record
// re-encoded and compared byte for byte; and a small image of ours read by isoinfo.

#include <gtest/gtest.h>
#include <sys/time.h>

#include <filesystem>

#include "image/iso/IsoNames.h"
#include "image/iso/IsoRecords.h"
#include "image/iso/IsoVD.h"
#include "foundation/streams/tests/MemoryStream.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

// 2021-05-06 07:08:09 UTC.
constexpr time_t kMtime = 1620284889;

using fenwix::test::RunTool;
// Dates are written and listed in UTC unless a case says otherwise.
const auto kUtc = fenwix::test::ToolOptions().Env("TZ", "UTC");

fs::path MakeTree() {
  fs::path dir = MakeTempDir("tree");
  fs::create_directories(dir / "tree" / "SUB");
  WriteFile(dir / "tree" / "a.txt", "hello");
  WriteFile(dir / "tree" / "SUB" / "b.dat", std::string(3000, 'b'));
  const timeval times[2] = {{kMtime, 0}, {kMtime, 0}};
  for (const char* p : {"tree/a.txt", "tree/SUB/b.dat", "tree/SUB"}) utimes((dir / p).c_str(), times);
  return dir;
}

std::vector<std::uint8_t> Load(const fs::path& p) {
  const std::string s = ReadFile(p);
  return {s.begin(), s.end()};
}

struct TRecordAt {
  TIsoDirRecordInfo info;
  std::vector<std::uint8_t> raw;
};

// Every record of the directory extent, each re-encoded and compared with its bytes.
std::vector<TRecordAt> ReadDirectory(const std::vector<std::uint8_t>& image, const TIsoDirRecordInfo& dir) {
  std::vector<TRecordAt> out;
  const std::size_t start = std::size_t{dir.Extent} * 2048;
  EXPECT_LE(start + dir.DataLength, image.size());
  std::size_t at = 0;
  while (at < dir.DataLength) {
    const std::size_t inSector = 2048 - at % 2048;
    if (image[start + at] == 0) {
      at += inSector;
      continue;
    }
    const auto bytes = std::span(image).subspan(start + at, inSector);
    TRecordAt r{ReadIsoDirRecord(bytes), {}};
    r.raw.assign(bytes.begin(), bytes.begin() + r.info.Length);
    TIsoDirRecordFields f;
    f.Extent = r.info.Extent;
    f.DataLength = r.info.DataLength;
    f.ModifiedUtc = r.info.RecordedUtc;
    f.BiasMinutes = r.info.BiasMinutes;
    f.Flags = r.info.Flags;
    f.Identifier = r.info.Identifier;
    std::vector<std::uint8_t> ours(255);
    ours.resize(WriteIsoDirRecord(ours, f));
    EXPECT_EQ(r.raw, ours) << "record at " << at;
    at += r.info.Length;
    out.push_back(std::move(r));
  }
  return out;
}

const TRecordAt* Find(const std::vector<TRecordAt>& records, const std::vector<std::uint8_t>& id) {
  for (const auto& r : records)
    if (r.info.Identifier == id) return &r;
  return nullptr;
}

std::vector<std::uint8_t> Ascii(const QByteArray& a) { return {a.begin(), a.end()}; }
std::vector<std::uint8_t> Utf16Be(const QString& s) {
  std::vector<std::uint8_t> out;
  for (QChar c : s) {
    out.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    out.push_back(static_cast<std::uint8_t>(c.unicode()));
  }
  return out;
}

TIsoDirRecordInfo RootOf(const TIsoVD& vd) {
  const auto r = vd.DirRecordForRootDirectory();
  return ReadIsoDirRecord(r);
}

void CheckImage(const fs::path& iso, const QString& volumeId, int expectedBias) {
  const auto image = Load(iso);
  TTestMemoryStream s(image);
  TIsoVD pvd;
  pvd.SetScanFromOffset(16 * 2048);
  ASSERT_TRUE(pvd.SearchIsoVolume(s, 0));
  ASSERT_TRUE(pvd.ReadFromStream(s));
  EXPECT_EQ(1, pvd.VolumeDescriptorType());
  EXPECT_FALSE(pvd.Joliet());
  EXPECT_EQ(volumeId.leftJustified(32), pvd.VolumeIdentifier());
  EXPECT_EQ(2048, pvd.LogicalBlockSize());
  // xorriso rounds the file up past the volume; the volume never passes the file.
  EXPECT_LE(std::size_t{pvd.VolumeSpaceSize()} * 2048, image.size());
  EXPECT_GT(std::size_t{pvd.VolumeSpaceSize()} * 2048, image.size() - 65536);
  EXPECT_EQ(1, pvd.VolumeSetSize());
  EXPECT_EQ(1, pvd.VolumeSequenceNumber());
  EXPECT_EQ(1, pvd.FileStructureVersion());
  EXPECT_EQ(expectedBias, pvd.TimeBiais());
  EXPECT_GT(pvd.VolCreationDateTime(), EncodeDateTime(2020, 1, 1, 0, 0, 0));

  const TIsoDirRecordInfo root = RootOf(pvd);
  EXPECT_EQ(kIsoFlagDirectory, root.Flags);
  const auto records = ReadDirectory(image, root);
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ((std::vector<std::uint8_t>{0}), records[0].info.Identifier);
  EXPECT_EQ((std::vector<std::uint8_t>{1}), records[1].info.Identifier);

  const auto fileId = Ascii(MakeIsoFileName("a.txt", true, true) + ";1");
  const TRecordAt* file = Find(records, fileId);
  ASSERT_NE(nullptr, file) << "A.TXT;1";
  EXPECT_EQ(5u, file->info.DataLength);
  EXPECT_EQ(0, file->info.Flags);
  EXPECT_EQ(expectedBias, file->info.BiasMinutes);
  const TDateTime mtime = EncodeDateTime(2021, 5, 6, 7, 8, 9);
  EXPECT_NEAR(mtime, file->info.RecordedUtc, 0.5 / 86400);
  EXPECT_EQ("hello", std::string(image.begin() + static_cast<std::ptrdiff_t>(file->info.Extent) * 2048,
                                 image.begin() + static_cast<std::ptrdiff_t>(file->info.Extent) * 2048 + 5));
  const TRecordAt* sub = Find(records, Ascii(MakeIsoDirName("SUB", true, true)));
  ASSERT_NE(nullptr, sub);
  EXPECT_EQ(kIsoFlagDirectory, sub->info.Flags);
  const auto subRecords = ReadDirectory(image, sub->info);
  EXPECT_NE(nullptr, Find(subRecords, Ascii("B.DAT;1")));

  // The L and M path tables are exactly our entries for the root and SUB.
  std::vector<std::uint8_t> lTable(64), mTable(64);
  const auto subId = Ascii("SUB");
  std::size_t n = WriteIsoPathTableEntry(lTable, TPathTableOrder::LittleEndian, root.Extent, 1, {});
  n += WriteIsoPathTableEntry(std::span(lTable).subspan(n), TPathTableOrder::LittleEndian, sub->info.Extent, 1, subId);
  WriteIsoPathTableEntry(mTable, TPathTableOrder::BigEndian, root.Extent, 1, {});
  WriteIsoPathTableEntry(std::span(mTable).subspan(10), TPathTableOrder::BigEndian, sub->info.Extent, 1, subId);
  ASSERT_EQ(n, pvd.PathTableSize());
  EXPECT_EQ(
      std::vector<std::uint8_t>(lTable.begin(), lTable.begin() + n),
      std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(pvd.LPathTableLocation()) * 2048,
                                image.begin() + static_cast<std::ptrdiff_t>(pvd.LPathTableLocation()) * 2048 + n));
  EXPECT_EQ(
      std::vector<std::uint8_t>(mTable.begin(), mTable.begin() + n),
      std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(pvd.MPathTableLocation()) * 2048,
                                image.begin() + static_cast<std::ptrdiff_t>(pvd.MPathTableLocation()) * 2048 + n));

  TIsoVD svd;
  svd.SetScanFromOffset(16 * 2048);
  ASSERT_TRUE(svd.SearchIsoVolume(s, 1));
  ASSERT_TRUE(svd.ReadFromStream(s));
  EXPECT_EQ(2, svd.VolumeDescriptorType());
  EXPECT_EQ(3, svd.JolietLevel());
  EXPECT_EQ(volumeId.leftJustified(16), svd.VolumeIdentifier());
  const auto jolietRecords = ReadDirectory(image, RootOf(svd));
  const TRecordAt* jfile = Find(jolietRecords, Utf16Be("a.txt"));
  const TRecordAt* jfileVersioned = Find(jolietRecords, Utf16Be("a.txt;1"));
  ASSERT_TRUE(jfile || jfileVersioned);
  EXPECT_EQ(file->info.Extent, (jfile ? jfile : jfileVersioned)->info.Extent);
}

TEST(IsoOutsideImages, GenisoimageImageReadsBack) {
  const fs::path dir = MakeTree();
  const fs::path iso = dir / "g.iso";
  const auto made = RunTool("genisoimage",
                            {"-quiet", "-J", "-V", "MYVOL", "-o", QString::fromStdString(iso.string()),
                             QString::fromStdString((dir / "tree").string())},
                            fenwix::test::ToolOptions().Env("TZ", "ABC-3"));
  ASSERT_EQ(made.code, 0) << made.err;
  CheckImage(iso, "MYVOL", 180);
}

TEST(IsoOutsideImages, XorrisoImageReadsBack) {
  const fs::path dir = MakeTree();
  const fs::path iso = dir / "x.iso";
  const auto made = RunTool(
      "xorriso",
      {"-report_about", "SORRY", "-padding", "0", "-outdev", QString::fromStdString(iso.string()), "-volid", "XVOL",
       "-joliet", "on", "-rockridge", "off", "-map", QString::fromStdString((dir / "tree").string()), "/"},
      kUtc);
  ASSERT_EQ(made.code, 0) << made.err;
  CheckImage(iso, "XVOL", 0);
}

// A minimal image written with our descriptor and records: isoinfo lists and extracts it.
TEST(IsoOutsideImages, IsoinfoReadsOurStructures) {
  std::vector<std::uint8_t> image(std::size_t{23} * 2048, 0);
  auto sector = [&](int n) { return std::span(image).subspan(std::size_t(n) * 2048, 2048); };
  const TDateTime when = EncodeDateTime(2022, 3, 4, 5, 6, 7);

  TIsoVD pvd;
  pvd.SetSystemIdentifier("LINUX");
  pvd.SetVolumeIdentifier("ours");
  pvd.SetVolumeSpaceSize(23);
  pvd.SetVolumeSetSize(1);
  pvd.SetVolumeSequenceNumber(1);
  pvd.SetLogicalBlockSize(2048);
  pvd.SetPathTableSize(10);
  pvd.SetLPathTableLocation(18);
  pvd.SetMPathTableLocation(19);
  pvd.SetApplicationId("fenwix test");
  pvd.SetTimeBiais(60);
  pvd.SetVolCreationDateTime(when);
  pvd.SetVolModificationDateTime(when);
  pvd.SetFileStructureVersion(1);
  const std::uint8_t dot[1] = {0}, dotdot[1] = {1};
  TIsoDirRecordFields root;
  root.Extent = 20;
  root.DataLength = 2048;
  root.ModifiedUtc = when;
  root.BiasMinutes = 60;
  root.Flags = kIsoFlagDirectory;
  root.Identifier = dot;
  TRootDirRecord rootRecord;
  WriteIsoDirRecord(rootRecord, root);
  pvd.SetDirRecordForRootDirectory(rootRecord);
  std::copy(pvd.pVd().begin(), pvd.pVd().end(), sector(16).begin());

  TIsoVD terminator;
  terminator.Clear();
  terminator.SetVolumeDescriptorType(255);
  terminator.SetVolumeDescriptorVersion(1);
  std::copy(terminator.pVd().begin(), terminator.pVd().end(), sector(17).begin());

  WriteIsoPathTableEntry(sector(18), TPathTableOrder::LittleEndian, 20, 1, {});
  WriteIsoPathTableEntry(sector(19), TPathTableOrder::BigEndian, 20, 1, {});

  std::size_t at = WriteIsoDirRecord(sector(20), root);
  root.Identifier = dotdot;
  at += WriteIsoDirRecord(sector(20).subspan(at), root);
  const auto name = MakeIsoFileName("Hello World.txt", false, true) + ";1";
  const std::vector<std::uint8_t> id(name.begin(), name.end());
  TIsoDirRecordFields file;
  file.Extent = 21;
  file.DataLength = 6;
  file.ModifiedUtc = when;
  file.BiasMinutes = 60;
  file.Identifier = id;
  WriteIsoDirRecord(sector(20).subspan(at), file);
  const std::string content = "ours!\n";
  std::copy(content.begin(), content.end(), sector(21).begin());

  const fs::path path = MakeTempDir("own") / "own.iso";
  WriteFile(path, std::string(image.begin(), image.end()));
  const QString p = QString::fromStdString(path.string());
  const QString info = QString::fromStdString(RunTool("isoinfo", {"-d", "-i", p}, kUtc).out);
  EXPECT_TRUE(info.contains("Volume id: OURS")) << info.toStdString();
  EXPECT_TRUE(info.contains("Volume size is: 23")) << info.toStdString();
  const QString list = QString::fromStdString(RunTool("isoinfo", {"-l", "-i", p}, kUtc).out);
  EXPECT_TRUE(list.contains("HELLO_WORLD.TXT;1")) << list.toStdString();
  EXPECT_TRUE(list.contains("2022")) << list.toStdString();
  EXPECT_EQ(content, RunTool("isoinfo", {"-i", p, "-x", "/HELLO_WORLD.TXT;1"}, kUtc).out);
}

}  // namespace
