// Images built by the image tree, read back: the same names, sizes, times and contents
// as the tree that made them, for ISO 9660 + Joliet and for each UDF revision.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/streams/QelFileStream.h"
#include "foundation/system/LongPath.h"
#include "image/read/FileSystemReader.h"
#include "image/read/tests/ReadTestSupport.h"
#include "image/tree/ImageStream.h"
#include "image/tree/ImageTree.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

constexpr time_t kRoundTripMtime = 1609459201;  // 2021-01-01 00:00:01 UTC

// Adds a folder's contents to dir, depth first. Files are handed over by full path along with
// their find data, folders by find data alone. It returns void because gtest's ASSERT macros need
// that; a failure ends only the current level.
void ScanInto(TDirEntry& dir, const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e.path());
  // directory_iterator gives no fixed order; sorting makes the tree the same on every run.
  std::sort(entries.begin(), entries.end());
  for (const auto& p : entries) {
    const QString name = QString::fromStdString(p.string());
    TFindData fd;
    ASSERT_TRUE(FindFirstFileLong(name, fd)) << p;
    if (fs::is_directory(p))
      ScanInto(*dir.AddDir(fd), p);
    else
      dir.AddFile(name, fd);
  }
}

// BuildStructures must come first: the stream is opened on the same tree and cache path and
// delivers the finished image in pieces of up to 1 MiB. A read error ends the loop just as the end
// does, so a short image comes to light only in the test's comparisons.
bool BuildImage(TImageTree& tree, const fs::path& image) {
  const fs::path cache = image.string() + ".cache";
  if (!tree.BuildStructures(QString::fromStdString(cache.string()), true)) return false;
  TImageStream stream(tree, QString::fromStdString(cache.string()));
  std::string bytes;
  std::vector<char> buffer(1 << 20);
  for (std::int64_t n; (n = stream.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()))) > 0;)
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  WriteFile(image, bytes);
  return !bytes.empty();
}

// Without udf the revision is still set on the tree, but UDF is not included and the checks on it
// are skipped.
struct TCase {
  const char* name;
  bool udf;
  TUDF_Revision revision;
  TFsReadKind kind;
};

class RoundTrip : public ::testing::TestWithParam<TCase> {};

TEST_P(RoundTrip, ReadBackEqualsTheTree) {
  const TCase& c = GetParam();
  const fs::path dir = MakeTempDir("rt");
  // big.bin has 70004 bytes, so it fills 34 sectors and part of a 35th; "tail" shows whether the
  // last part is read from the right place and cut at the right length.
  const std::map<QString, std::string> files = {{"README.TXT", "hello\n"},
                                                {"DOCS/OLD/a.txt", "old"},
                                                {"DOCS/big.bin", std::string(70000, 'q') + "tail"},
                                                {"DOCS/empty.txt", ""},
                                                {QString::fromUtf8("Ünïcødé and a rather long file name.txt"), "u"}};
  for (const auto& [path, bytes] : files) WriteFile(dir / "src" / path.toStdString(), bytes);
  const timeval times[2] = {{kRoundTripMtime, 0}, {kRoundTripMtime, 0}};
  // Must follow the writes and precede ScanInto, which takes the times along in the find data.
  for (const auto& [path, bytes] : files) utimes((dir / "src" / path.toStdString()).c_str(), times);

  TImageTree tree;

  // What goes into the image has to be settled before BuildImage lays it out.
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeUdf = c.udf;
  tree.IncludeJoliet = true;
  tree.SetUDF_Rev(c.revision);
  ScanInto(tree.rootdir(), dir / "src");
  // Image and cache lie beside "src", outside the folder that is scanned.
  const fs::path image = dir / "image.iso";
  ASSERT_TRUE(BuildImage(tree, image));

  const auto file = TQelFileStream::Create_to_read(QString::fromStdString(image.string()));
  TStreamSectorSource source(*file);
  TFileSystemReadResult result;
  ASSERT_TRUE(ReadFileSystem(source, 0, {}, result)) << result.Log.join("; ").toStdString();
  // ISO and Joliet are in each image, so the UDF cases also show that UDF is preferred.
  EXPECT_EQ(result.Kind, c.kind);
  if (c.udf) {
    // The revision read is the minimum read revision, which 2.01 may give as 2.00.
    EXPECT_EQ(IsUdfMetadataRevision(result.Scan.Udf.Revision), c.revision == UDF_250);
    // The metadata partition belongs to revision 2.50; the older ones must be read without finding
    // one.
    EXPECT_EQ(result.Scan.Udf.HasMetadataPartition, c.revision == UDF_250);
  }
  std::map<QString, readtest::TFlatFile> read;
  // The map points into result.Root, so result has to outlive it and stay unchanged.
  readtest::Flatten(result.Root, "", read);
  const std::string bytes = ReadFile(image);
  const std::vector<std::uint8_t> img(bytes.begin(), bytes.end());
  std::size_t fileCount = 0;
  // Adds 1 for a file and 0 for a folder. The total catches extra files, while the loop below
  // catches lost or altered ones.
  for (const auto& [path, f] : read) fileCount += f.File != nullptr;
  EXPECT_EQ(fileCount, files.size());
  for (const auto& [path, content] : files) {
    SCOPED_TRACE(path.toStdString());
    const auto it = read.find(path);
    ASSERT_NE(it, read.end());
    EXPECT_EQ(it->second.Size, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(readtest::FileBytes(img, *it->second.File), content);
    // One second of tolerance, in days.
    EXPECT_NEAR(it->second.File->Times.modification_time, EncodeDateTime(2021, 1, 1, 0, 0, 1), 1.0 / 86400);
  }
  EXPECT_TRUE(read.count("DOCS/OLD/"));
}

// Each name ends up in a test name, so it is unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tree, RoundTrip,
                         ::testing::Values(TCase{"iso_joliet", false, UDF_102, TFsReadKind::Joliet},
                                           TCase{"udf102", true, UDF_102, TFsReadKind::Udf},
                                           TCase{"udf201", true, UDF_201, TFsReadKind::Udf},
                                           TCase{"udf250", true, UDF_250, TFsReadKind::Udf}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
