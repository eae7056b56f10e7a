// Images made by genisoimage, xorriso and mkudffs read back: names, sizes and extents as
// isoinfo and 7z list them, dates as set on the sources, contents byte for byte.

#include <gtest/gtest.h>
#include <sys/time.h>

#include <QRegularExpression>

#include "foundation/streams/QelFileStream.h"
#include "image/read/FileSystemReader.h"
#include "image/read/tests/ReadTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using namespace readtest;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

// 2020-02-29 12:34:56 UTC.
constexpr time_t kMtime = 1582979696;
// The instant of kMtime as a TDateTime, which counts days; the reader gives its times in that
// form.
TDateTime MtimeValue() { return EncodeDateTime(2020, 2, 29, 12, 34, 56); }

// The image is written into Dir, beside Tree and not inside it, so a tool that packs Tree never
// meets its own output.
struct TSource {
  fs::path Dir, Tree;
  std::map<QString, std::string> Files;  // media path -> bytes
};

// The files cover different cases: a folder inside a folder, an empty file, a name outside ASCII,
// and big.dat with 5003 bytes, which needs three 2048-byte sectors and ends partway through the
// last.
TSource MakeSource() {
  TSource s;
  s.Dir = MakeTempDir("src");
  s.Tree = s.Dir / "tree";
  s.Files = {{"README.TXT", "hello\n"},
             {"DOCS/OLD/a.txt", "old\n"},
             {"DOCS/big.dat", std::string(5000, 'x') + "end"},
             {"DOCS/empty.txt", ""},
             {QString::fromUtf8("Résumé long name.txt"), "accent"}};
  for (const auto& [path, bytes] : s.Files) WriteFile(s.Tree / path.toStdString(), bytes);
  // The first value is the access time, the second the modification time. They are set in a pass
  // of their own after the writes, since a write would move the modification time to now.
  const timeval times[2] = {{kMtime, 0}, {kMtime, 0}};
  for (const auto& [path, bytes] : s.Files) utimes((s.Tree / path.toStdString()).c_str(), times);
  return s;
}

// Answers false both when the image cannot be opened, with result untouched, and when no file
// system could be read. The stream ends with the call, so tests fetch contents from the image's
// bytes by the extents in result.
bool Read(const fs::path& image, TFileSystemReadResult& result) {
  const auto file = TQelFileStream::Create_to_read(QString::fromStdString(image.string()));
  if (!file->Opened()) return false;
  TStreamSectorSource source(*file);
  return ReadFileSystem(source, 0, {}, result);
}

std::vector<std::uint8_t> Load(const fs::path& p) {
  const std::string s = ReadFile(p);
  return {s.begin(), s.end()};
}

// One file as a listing shows it, Extent being its first sector. The reader's answer is put in the
// same form, so the two sides compare field by field.
struct TListed {
  std::int64_t Size = 0;
  std::uint32_t Extent = 0;
};

// isoinfo -l: "----------   0 0 0   6 Feb 29 2020 [  38 00]  README.TXT;1"
std::map<QString, TListed> IsoinfoFiles(const fs::path& image, bool joliet) {
  // Keys are media paths such as "DOCS/OLD/a.txt", the form Flatten gives. With -J isoinfo walks
  // the Joliet tree instead of the primary one, so joliet must agree with the tree the reader
  // chose.
  QStringList args{"-l", "-i", QString::fromStdString(image.string())};
  if (joliet) args.prepend("-J");
  const QString out = QString::fromStdString(RunTool("isoinfo", args, kUtcTool).out);
  static const QRegularExpression dirLine("^Directory listing of /(.*)$");
  // The leading "-" takes plain files and passes over folders, whose mode starts with "d". Three
  // numbers are skipped, then come the size, three date columns, and the extent inside the
  // brackets. For the sample line above that gives size 6, extent 38 and name "README.TXT;1".
  static const QRegularExpression fileLine(
      R"(^-\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+\w+\s+\d+\s+\d+\s+\[\s*(\d+)\s+\w+\]\s+(.*?)\s*$)");
  std::map<QString, TListed> files;
  QString folder;
  for (const QString& line : out.split('\n')) {
    // The heading holds for the file lines after it until the next heading. The capture keeps its
    // closing slash and is empty for the root, so folder + name needs no separator.
    if (const auto m = dirLine.match(line); m.hasMatch()) folder = m.captured(1);
    if (const auto m = fileLine.match(line); m.hasMatch()) {
      QString name = m.captured(3);
      // The reader's names carry no version, so "README.TXT;1" becomes "README.TXT" before it
      // serves as a key.
      if (name.endsWith(";1")) name.chop(2);
      files[folder + name] = {m.captured(1).toLongLong(), m.captured(2).toUInt()};
    }
  }
  return files;
}

// 7z l -slt: "Path = DOCS/big.dat", "Size = 5003", "Folder = -".
std::map<QString, std::int64_t> SevenZipFiles(const fs::path& image) {
  const QString out =
      QString::fromStdString(RunTool("7z", {"l", "-slt", QString::fromStdString(image.string())}, kUtcTool).out);
  std::map<QString, std::int64_t> files;
  // State of the block being read; it is stored when a blank line closes the block.
  QString path;
  std::int64_t size = 0;
  bool file = false;
  // One block of lines an entry; the archive's own block has no "Folder" line.
  const QStringList lines = out.split('\n') << QString();
  // The empty string added at the end closes the last block even when the output does not end in a
  // blank line.
  for (const QString& line : lines) {
    if (line.startsWith("Path = ")) path = line.mid(7);
    if (line.startsWith("Size = ")) size = line.mid(7).toLongLong();
    // A folder's line differs from this text, so its block leaves file false and is dropped, as is
    // the archive's own block.
    if (line == "Folder = -") file = true;
    if (line.trimmed().isEmpty()) {
      if (file) files[path] = size;
      // Both are reset so that nothing leaks into the next block: an entry without a size counts
      // as 0 and one without a "Folder" line as no file. The path can stay, since each entry
      // brings its own.
      file = false;
      size = 0;
    }
  }
  return files;
}

// Walks the source files, so an extra file in the image goes unnoticed here; callers compare
// against a tool's listing for that. The File pointers in read point into the result's tree, which
// must still be alive. A failed ASSERT leaves this helper, not the calling test.
void ExpectContentsAndDates(const TSource& src, const fs::path& image, const std::map<QString, TFlatFile>& read) {
  const auto bytes = Load(image);
  for (const auto& [path, content] : src.Files) {
    const auto it = read.find(path);
    ASSERT_NE(it, read.end()) << path.toStdString();
    // An extent beyond the image's end yields a marker text instead of bytes, so it shows up as a
    // content mismatch.
    EXPECT_EQ(FileBytes(bytes, *it->second.File), content) << path.toStdString();
    // 1.0 / 86400 of a day is one second, the tolerance for rounding in a date held as a fraction
    // of a day.
    EXPECT_NEAR(it->second.File->Times.modification_time, MtimeValue(), 1.0 / 86400) << path.toStdString();
  }
}

// The tool list holds @OUT and @SRC as placeholders, because the cases are set up before any test
// has made its temporary folder.
struct TIsoCase {
  const char* name;
  QStringList tool;  // program, then arguments before the source tree
  bool joliet;
};

class OutsideIsoImage : public ::testing::TestWithParam<TIsoCase> {};

TEST_P(OutsideIsoImage, ReadsWhatIsoinfoLists) {
  const TIsoCase& c = GetParam();
  const TSource src = MakeSource();
  const fs::path image = src.Dir / "image.iso";
  // Drops the program name, which RunTool takes separately as c.tool.first().
  QStringList args = c.tool.mid(1);
  for (QString& a : args) {
    a.replace("@OUT", QString::fromStdString(image.string()));
    a.replace("@SRC", QString::fromStdString(src.Tree.string()));
  }
  RunTool(c.tool.first(), args, kUtcTool);
  ASSERT_TRUE(fs::exists(image));

  TFileSystemReadResult result;
  ASSERT_TRUE(Read(image, result)) << result.Log.join("; ").toStdString();
  // A Joliet image also has the plain ISO tree; the reader must prefer the Joliet one.
  EXPECT_EQ(result.Kind, c.joliet ? TFsReadKind::Joliet : TFsReadKind::Iso);
  std::map<QString, TFlatFile> read;
  Flatten(result.Root, "", read);
  std::map<QString, TListed> ours;
  // Folders have no File and are left out. at(0) asks for one fragment at least, so an empty file
  // must have one too.
  for (const auto& [path, f] : read)
    if (f.File) ours[path] = {f.Size, f.File->Fragments.at(0).LBA};

  const auto listed = IsoinfoFiles(image, c.joliet);
  // Equal counts matter because the loop below walks only the listed files and skips some names:
  // an extra or lost file would otherwise pass.
  ASSERT_EQ(ours.size(), listed.size());
  // A name is compared when its Latin-1 and UTF-8 bytes agree, which holds for pure ASCII. "é" is
  // one byte in the first and two in the second, so the accented file is covered by the count
  // above and by the contents check.
  for (const auto& [path, l] : listed) {
    // isoinfo prints Joliet names 8-bit; compare the names it keeps whole.
    if (path.toLatin1() != path.toUtf8()) continue;
    ASSERT_TRUE(ours.count(path)) << path.toStdString();
    EXPECT_EQ(ours[path].Size, l.Size) << path.toStdString();
    EXPECT_EQ(ours[path].Extent, l.Extent) << path.toStdString();
  }
  EXPECT_TRUE(read.count("DOCS/OLD/"));
  // A plain ISO tree has names changed to fit ISO 9660, such as A.TXT for a.txt, so the source
  // paths would not be found in it.
  if (c.joliet) ExpectContentsAndDates(src, image, read);

  const QString info =
      QString::fromStdString(RunTool("isoinfo", {"-d", "-i", QString::fromStdString(image.string())}, kUtcTool).out);
  // Multiline lets ^ and $ match at each line of the output instead of only at its ends.
  const auto volumeId = QRegularExpression("^Volume id: (.*)$", QRegularExpression::MultilineOption).match(info);
  ASSERT_TRUE(volumeId.hasMatch());
  // The volume id is a fixed field padded with spaces, so both sides are trimmed before they are
  // compared.
  EXPECT_EQ(result.Scan.Iso.VolumeId.trimmed(), volumeId.captured(1).trimmed());
  const auto file = TQelFileStream::Create_to_read(QString::fromStdString(image.string()));
  TStreamSectorSource source(*file);
  TScannedIsoVolume primary;
  // ISO 9660 puts its first volume descriptor at sector 16. Read directly, it must agree with
  // Scan.Iso in the Joliet cases too: Scan.Iso describes the primary volume whichever tree was
  // imported.
  ASSERT_TRUE(ReadIsoVolumeDescriptor(source, 16, false, primary));
  EXPECT_EQ(primary.VolumeId, result.Scan.Iso.VolumeId);
  EXPECT_EQ(primary.PathTablesSize, result.Scan.Iso.PathTablesSize);
}

// The case name becomes part of the test's name, where gtest accepts letters, digits and
// underscores, and must be unique in the suite.
INSTANTIATE_TEST_SUITE_P(
    Tools, OutsideIsoImage,
    ::testing::Values(
        TIsoCase{"genisoimage", {"genisoimage", "-quiet", "-o", "@OUT", "@SRC"}, false},
        TIsoCase{"genisoimage_joliet", {"genisoimage", "-quiet", "-J", "-joliet-long", "-o", "@OUT", "@SRC"}, true},
        TIsoCase{"xorriso", {"xorriso", "-outdev", "@OUT", "-joliet", "on", "-map", "@SRC", "/", "-commit"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutsideUdfImage, GenisoimageUdfReadsWhat7zLists) {
  const TSource src = MakeSource();
  const fs::path image = src.Dir / "image.iso";
  RunTool(
      "genisoimage",
      {"-quiet", "-J", "-udf", "-o", QString::fromStdString(image.string()), QString::fromStdString(src.Tree.string())},
      kUtcTool);
  TFileSystemReadResult result;
  ASSERT_TRUE(Read(image, result)) << result.Log.join("; ").toStdString();
  // The image holds ISO, Joliet and UDF side by side, and UDF must win.
  EXPECT_EQ(result.Kind, TFsReadKind::Udf);
  std::map<QString, TFlatFile> read;
  Flatten(result.Root, "", read);
  std::map<QString, std::int64_t> ours;
  for (const auto& [path, f] : read)
    if (f.File) ours[path] = f.Size;
  // Comparing whole maps catches lost files, extra files and wrong sizes at once.
  EXPECT_EQ(ours, SevenZipFiles(image));
  ExpectContentsAndDates(src, image, read);
}

TEST(OutsideUdfImage, OnlyVideoDvdFilesTakesVideoFoldersAndFiles) {
  const fs::path dir = MakeTempDir("video");
  WriteFile(dir / "tree/VIDEO_TS/VTS_01_1.VOB", "vob");
  WriteFile(dir / "tree/VIDEO_TS/THUMBS.DB", "thumbs");
  WriteFile(dir / "tree/EXTRAS/bonus.txt", "bonus");
  const fs::path image = dir / "video.iso";
  RunTool(
      "genisoimage",
      {"-quiet", "-udf", "-o", QString::fromStdString(image.string()), QString::fromStdString((dir / "tree").string())},
      kUtcTool);
  TFsReadOptions options;
  // VIDEO_TS does not end in .VOB and still has to arrive, so this answer must not decide about
  // folders. THUMBS.DB lies in a video folder and falls to the callback; EXTRAS is left out as a
  // whole, without even an empty folder.
  options.OnlyVideoDvdFiles = [](const QString& name) { return name.endsWith(".VOB"); };
  const auto file = TQelFileStream::Create_to_read(QString::fromStdString(image.string()));
  TStreamSectorSource source(*file);
  TFileSystemReadResult result;
  ASSERT_TRUE(ReadFileSystem(source, 0, options, result));
  std::map<QString, TFlatFile> read;
  Flatten(result.Root, "", read);
  EXPECT_TRUE(read.count("VIDEO_TS/VTS_01_1.VOB"));
  EXPECT_FALSE(read.count("VIDEO_TS/THUMBS.DB"));
  EXPECT_FALSE(read.count("EXTRAS/"));
}

// mkudffs makes empty file systems; udfinfo reports what their descriptors say.
TEST(OutsideUdfImage, MkudffsEmptyFileSystems) {
  for (const char* revision : {"0x0102", "0x0150", "0x0201"}) {
    SCOPED_TRACE(revision);
    const fs::path image = MakeTempDir("mkudffs") / "empty.udf";
    // 600 is the size in blocks, here of 2048 bytes, the sector size the reader's extents count
    // in.
    RunTool("mkudffs",
            {"--media-type=hd", "-b", "2048", QString("--udfrev=") + revision, "--lvid=FenwixTest",
             QString::fromStdString(image.string()), "600"},
            kUtcTool);
    TFileSystemReadResult result;
    ASSERT_TRUE(Read(image, result)) << result.Log.join("; ").toStdString();
    EXPECT_EQ(result.Kind, TFsReadKind::Udf);
    EXPECT_TRUE(result.Root.Files.empty());
    EXPECT_TRUE(result.Root.Dirs.empty());
    const QString info =
        QString::fromStdString(RunTool("udfinfo", {QString::fromStdString(image.string())}, kUtcTool).out);
    static const QRegularExpression field("^(\\w+)=(.*)$", QRegularExpression::MultilineOption);
    std::map<QString, QString> fields;
    // Turns each "key=value" line into a map entry. A key that udfinfo does not print reads as an
    // empty string below and fails its comparison.
    for (auto it = field.globalMatch(info); it.hasNext();) {
      const auto m = it.next();
      fields[m.captured(1)] = m.captured(2);
    }
    EXPECT_EQ(result.Scan.Udf.VolumeId, fields["lvid"]);
    EXPECT_EQ(QString::number(result.Scan.Udf.FileCount), fields["numfiles"]);
    EXPECT_EQ(QString::number(result.Scan.Udf.DirCount), fields["numdirs"]);
    // The revision has its digits in hex: 0x0150 gives 1 from the high byte and 50 from the low
    // one, printed in base 16, hence "1.50". The zero fill keeps 0x0102 from becoming "1.2".
    EXPECT_EQ(QString("%1.%2")
                  .arg(UdfRevisionNumber(result.Scan.Udf.Revision) >> 8)
                  .arg(UdfRevisionNumber(result.Scan.Udf.Revision) & 0xFF, 2, 16, QChar('0')),
              fields["udfrev"]);
  }
}

// 2.50 on a write-once medium: its virtual partition is not read, which gives a clear
// failure, not a crash or an empty success.
TEST(OutsideUdfImage, VirtualPartitionIsRefusedClearly) {
  const fs::path image = MakeTempDir("vat") / "vat.udf";
  RunTool("mkudffs", {"--media-type=bdr", "--udfrev=0x0250", QString::fromStdString(image.string()), "2000"}, kUtcTool);
  TFileSystemReadResult result;
  EXPECT_FALSE(Read(image, result));
  // Read also answers false for an image it cannot open, but then leaves the log empty. A filled
  // log shows that the reader itself refused the file system.
  EXPECT_FALSE(result.Log.isEmpty());
}

}  // namespace
