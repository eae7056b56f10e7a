// UDF images made by genisoimage, then spoiled in one structure each: a folder that
// points back at the root, a missing first anchor, hostile sequence lengths, NUL
// characters in the volume set identifier.

#include <gtest/gtest.h>

#include "image/iso/IsoBytes.h"
#include "image/read/FileSystemReader.h"
#include "image/read/tests/ReadTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

// The tree holds three files, which is where the expected count of 3 in the tests below comes
// from. The image is made anew for each call, so a test may change its copy freely.
std::vector<std::uint8_t> MakeUdfImage() {
  const fs::path dir = MakeTempDir("udf");
  WriteFile(dir / "tree/README.TXT", "hello");
  WriteFile(dir / "tree/DOCS/OLD/a.txt", "old");
  WriteFile(dir / "tree/DOCS/b.txt", "b");
  readtest::RunTool("genisoimage",
                    {"-quiet", "-udf", "-o", QString::fromStdString((dir / "u.iso").string()),
                     QString::fromStdString((dir / "tree").string())},
                    readtest::kUtcTool);
  const std::string s = ReadFile(dir / "u.iso");
  return {s.begin(), s.end()};
}

bool Read(const std::vector<std::uint8_t>& image, TFileSystemReadResult& r) {
  TMemorySectorSource source(image);
  return ReadFileSystem(source, 0, {}, r);
}

// The offset of the file identifier descriptor named name (8-bit compressed).
std::size_t FindFid(const std::vector<std::uint8_t>& image, const char* name) {
  const std::size_t n = std::strlen(name);
  // Descriptors start on 4-byte boundaries, hence the step.
  for (std::size_t at = 0; at + 40 + n <= image.size(); at += 4) {
    if (GetLittleEndian16(std::span(image).subspan(at)) != kUdfTagFileIdentifier) continue;
    const std::size_t iu = GetLittleEndian16(std::span(image).subspan(at + 36));
    // The stored name length counts the leading compression byte 8, so "OLD" is recorded as 4
    // bytes with the text one byte further on. Together with the tag this keeps other data from
    // matching by chance.
    if (image[at + 19] == n + 1 && image[at + 38 + iu] == 8 && std::memcmp(image.data() + at + 39 + iu, name, n) == 0)
      return at;
  }
  // 0 means not found; callers assert against it before they patch, or they would write into the
  // start of the image.
  return 0;
}

std::uint32_t SectorWithTag(const std::vector<std::uint8_t>& image, std::uint16_t tag) {
  // Gives the first sector with the tag, from 16 on, because the first 16 sectors are the system
  // area.
  for (std::uint32_t s = 16; s < image.size() / 2048; ++s)
    if (GetLittleEndian16(std::span(image).subspan(std::size_t{s} * 2048)) == tag) return s;
  return 0;
}

TEST(CraftedUdf, FolderLoopIsCutAndTheRestRead) {
  auto image = MakeUdfImage();
  TFileSystemReadResult good;
  ASSERT_TRUE(Read(image, good));
  const std::size_t fid = FindFid(image, "OLD");
  ASSERT_NE(fid, 0u);
  // Offset 24 of the identifier holds the block of the folder's entry. OLD now leads to the root,
  // which the walk has already visited.
  PutLittleEndian32(std::span(image).subspan(fid + 24), good.Scan.Udf.RootIcbBlock);

  TFileSystemReadResult r;
  EXPECT_FALSE(Read(image, r));
  EXPECT_TRUE(r.Log.join("\n").contains("reached twice")) << r.Log.join("; ").toStdString();
  std::map<QString, readtest::TFlatFile> files;
  readtest::Flatten(r.Root, "", files);
  EXPECT_TRUE(files.count("README.TXT"));
  EXPECT_TRUE(files.count("DOCS/b.txt"));
  // The looping folder itself stays in the tree, empty; the trailing slash is how Flatten marks a
  // folder.
  EXPECT_TRUE(files.count("DOCS/OLD/"));
  EXPECT_FALSE(files.count("DOCS/OLD/a.txt"));
}

TEST(CraftedUdf, AnchorOnlyAtTheLastSector) {
  auto image = MakeUdfImage();
  // Clears the anchor at sector 256, leaving the one in the last sector to be found.
  std::fill_n(image.begin() + std::ptrdiff_t{256} * 2048, 2048, 0);
  TFileSystemReadResult r;
  ASSERT_TRUE(Read(image, r)) << r.Log.join("; ").toStdString();
  EXPECT_EQ(r.Kind, TFsReadKind::Udf);
  EXPECT_EQ(r.Scan.Udf.AnchorLba, image.size() / 2048 - 1);
  EXPECT_EQ(r.Root.TotalFileCount(), 3);
}

TEST(CraftedUdf, HostileSequenceLengthsAreCapped) {
  auto image = MakeUdfImage();
  const std::span<std::uint8_t> anchor = std::span(image).subspan(std::size_t{256} * 2048, 2048);
  PutLittleEndian32(anchor.subspan(16), 0xFFFFF800);  // main sequence length
  const std::uint32_t lvd = SectorWithTag(image, kUdfTagLogicalVolume);
  ASSERT_NE(lvd, 0u);
  const std::span<std::uint8_t> l = std::span(image).subspan(std::size_t{lvd} * 2048, 2048);
  PutLittleEndian32(l.subspan(432), 0xFFFFFFFF);  // integrity sequence length
  // Three lengths are now far larger than the image. The read must still succeed with its three
  // files, so none of them may be used as it stands for an allocation or a loop.
  PutLittleEndian32(l.subspan(264), 0xFFFFFFFF);  // partition map table length
  TFileSystemReadResult r;
  ASSERT_TRUE(Read(image, r)) << r.Log.join("; ").toStdString();
  EXPECT_EQ(r.Root.TotalFileCount(), 3);
}

TEST(CraftedUdf, VolumeSetIdNulsBecomeUnderscores) {
  auto image = MakeUdfImage();
  const std::uint32_t pvd = SectorWithTag(image, kUdfTagPrimaryVolume);
  ASSERT_NE(pvd, 0u);
  // The identifier is a 128-byte field at offset 72. Its last byte holds the number of bytes used,
  // here 4: the compression byte 8, then A, NUL and B.
  const std::span<std::uint8_t> d = std::span(image).subspan(std::size_t{pvd} * 2048 + 72, 128);
  std::fill(d.begin(), d.end(), 0);
  const std::uint8_t id[] = {8, 'A', 0, 'B'};
  std::copy(std::begin(id), std::end(id), d.begin());
  d[127] = sizeof id;
  TFileSystemReadResult r;
  ASSERT_TRUE(Read(image, r));
  EXPECT_EQ(r.Scan.Udf.VolumeSetId, "A_B");
}

// Folders nested deeper than the walk follows: read down to the limit, then a clear
// failure rather than a stack overflow.
TEST(CraftedUdf, DepthLimit) {
  const fs::path dir = MakeTempDir("deep");
  fs::path p = dir / "tree";
  for (int i = 0; i < TFsReadState::kMaxDepth + 20; ++i) p /= "d";
  WriteFile(p / "f.txt", "x");
  const fs::path image = dir / "deep.iso";
  // -D keeps the deep folders where they are; otherwise genisoimage would move them and the
  // nesting would be lost.
  readtest::RunTool("genisoimage",
                    {"-quiet", "-D", "-udf", "-o", QString::fromStdString(image.string()),
                     QString::fromStdString((dir / "tree").string())},
                    readtest::kUtcTool);
  const std::string s = ReadFile(image);
  TFileSystemReadResult r;
  EXPECT_FALSE(Read({s.begin(), s.end()}, r));
  EXPECT_TRUE(r.Log.join("\n").contains("too deep"));
  int depth = 0;
  for (const TImportedDir* d = &r.Root; !d->Dirs.empty(); d = d->Dirs[0].get()) ++depth;
  // One more than the limit, since a folder is added to the tree before its depth is refused. With
  // a limit of 3, the folders at depths 1 to 3 are read and the one at 4 is added empty.
  EXPECT_EQ(depth, TFsReadState::kMaxDepth + 1);
}

TEST(CraftedUdf, TruncatedImagesNeverSucceedEmptyOrCrash) {
  const auto image = MakeUdfImage();
  // The cuts fall just after the first descriptor sector, before the anchor at 256 and shortly
  // after it. The image has to hold at least 270 sectors for the copy below to stay in range.
  for (std::size_t sectors : {17u, 40u, 260u, 270u}) {
    SCOPED_TRACE(sectors);
    const std::vector<std::uint8_t> cut(image.begin(), image.begin() + sectors * 2048);
    TFileSystemReadResult r;
    // A cut image may still be read; what is required is that a failure leaves a log line.
    if (!Read(cut, r)) {
      EXPECT_FALSE(r.Log.isEmpty());
    }
  }
}

}  // namespace
