// Small sources read ahead of the image stream: what a file read ahead hands back
// against what the stream meets reading it directly, the window, stopping with files
// queued, and whole sessions read in chunks of every size.

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "foundation/streams/FileCluster.h"
#include "foundation/streams/FileClusterStream.h"
#include "image/tree/ImageStream.h"
#include "image/tree/SourceReadAhead.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

struct TScanned {
  fs::path src;
  std::unique_ptr<TImageTree> tree;
};

// The files of sizes, named f<i>.bin, scanned (sorted by name, so f<i> is File(i)
// for fewer than ten).
std::unique_ptr<TScanned> Scan(const std::vector<std::size_t>& sizes) {
  auto s = std::make_unique<TScanned>();
  s->src = fenwix::test::MakeTempDir("ra");
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::string name = "f";
    name += std::to_string(i);
    name += ".bin";
    WriteBytes(s->src / name, sizes[i], static_cast<unsigned>(i + 1));
  }
  s->tree = std::make_unique<TImageTree>();
  ScanInto(s->tree->rootdir(), s->src);
  return s;
}

// What reading a source whole meets: the stream's calls, in the stream's order.
struct TOutcome {
  bool opened = false;
  std::string bytes;
  std::string readError;
  std::int64_t size = -1;
  bool operator==(const TOutcome&) const = default;
};

TOutcome Drain(std::unique_ptr<TStream> s, std::int64_t capacity) {
  TOutcome o;
  if (!s) return o;
  o.opened = true;
  o.bytes.resize(static_cast<std::size_t>(capacity));
  try {
    o.bytes.resize(static_cast<std::size_t>(s->ReadUpTo(o.bytes.data(), capacity)));
  } catch (const EStreamError& e) {
    o.bytes.clear();
    o.readError = e.what();
    return o;
  }
  if (static_cast<std::int64_t>(o.bytes.size()) == capacity) o.size = s->GetSize();
  return o;
}

// Each source changed after the scan gets, read ahead, what reading it directly gets.
TEST(SourceReadAhead, HandsBackWhatADirectReadMeets) {
  const struct {
    const char* name;
    std::size_t scanned;
    int now;  // bytes on disk when read; -1 removed, -2 a folder
  } cases[] = {
      {"short of its sectors", 3000, 3000},
      {"fills its sectors", 4096, 4096},
      {"empty", 0, 0},
      {"grown past its sectors", 4096, 9000},
      {"grown within", 3000, 4000},
      {"shrunk", 5000, 100},
      {"removed", 3000, -1},
      {"a folder now", 3000, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Scan({c.scanned});
    const fs::path p = s->src / "f0.bin";
    if (c.now == -1 || c.now == -2) fs::remove(p);
    if (c.now == -2) fs::create_directory(p);
    if (c.now >= 0) WriteBytes(p, static_cast<std::size_t>(c.now), 9);
    const TFileEntry& f = *s->tree->rootdir().File(0);
    const std::int64_t capacity = f.AllocationSize() * 2048;
    TSourceReadAhead ahead;
    ahead.Add(7, f, capacity);
    auto taken = ahead.Take(7);
    ASSERT_TRUE(taken.has_value());
    const TOutcome direct = Drain(f.GetMediaReadStream(), capacity);
    EXPECT_EQ(direct, Drain(std::move(*taken), capacity));
    EXPECT_EQ(c.now != -1, direct.opened);
    EXPECT_EQ(c.now == -2, !direct.readError.empty());
  }
}

// Read through the folder each worker holds open: a file renamed in the image is still
// read from its name on disk, and a source gone from its folder is missing.
TEST(SourceReadAhead, SourcesOfOneFolderReadThroughIt) {
  auto s = Scan({3000, 100, 5000, 0});
  TDirEntry& root = s->tree->rootdir();
  root.File(1)->SetJolietName(QStringLiteral("renamed.bin"));
  fs::remove(s->src / "f2.bin");
  TSourceReadAhead ahead(1);
  for (int i = 0; i < 4; ++i) ahead.Add(i, *root.File(i), 8192);
  ahead.Wake();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto taken = ahead.Take(i);
    ASSERT_TRUE(taken.has_value());
    const TOutcome read = Drain(std::move(*taken), 8192);
    EXPECT_EQ(Drain(root.File(i)->GetMediaReadStream(), 8192), read);
    EXPECT_EQ(i != 2, read.opened);
    if (i != 2) {
      EXPECT_EQ(fenwix::test::ReadFile(s->src / ("f" + std::to_string(i) + ".bin")), read.bytes);
    }
  }
}

TEST(SourceReadAhead, WindowOfFilesAndBytesTakenInOrder) {
  auto s = Scan({100, 200, 300, 400, 500, 600});
  const TDirEntry& root = s->tree->rootdir();
  TSourceReadAhead ahead(2, 4, 10000);
  EXPECT_FALSE(ahead.Take(0).has_value()) << "nothing queued";
  EXPECT_TRUE(ahead.HasRoom(50000)) << "one file always fits";
  ahead.Add(0, *root.File(0), 4000);
  EXPECT_TRUE(ahead.WantsMore());
  EXPECT_FALSE(ahead.HasRoom(6001));
  ahead.Add(1, *root.File(1), 2000);
  EXPECT_FALSE(ahead.WantsMore()) << "above half the bytes";
  ahead.Add(2, *root.File(2), 2000);
  ahead.Add(3, *root.File(3), 1000);
  EXPECT_FALSE(ahead.HasRoom(1)) << "four files";
  ahead.Wake();
  // A key never queued answers none and drops what was queued before it.
  EXPECT_FALSE(ahead.Take(-1).has_value());
  auto second = ahead.Take(1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(200, (*second)->GetSize());
  EXPECT_TRUE(ahead.HasRoom(7000));
  EXPECT_FALSE(ahead.Take(0).has_value()) << "dropped when 1 was taken";
  ahead.Add(4, *root.File(4), 1000);
  for (int key : {2, 3, 4}) {
    auto t = ahead.Take(key);
    ASSERT_TRUE(t.has_value()) << key;
    std::string bytes(1000, '\0');
    EXPECT_EQ(fenwix::test::ReadFile(s->src / ("f" + std::to_string(key) + ".bin")),
              bytes.substr(0, static_cast<std::size_t>((*t)->ReadUpTo(bytes.data(), 1000))));
  }
}

TEST(SourceReadAhead, StopsWithFilesQueuedAndNotTaken) {
  std::vector<std::size_t> sizes(40, 2500);
  auto s = Scan(sizes);
  const TDirEntry& root = s->tree->rootdir();
  for (int taken : {0, 3}) {
    TSourceReadAhead ahead(3, 64, 1 << 20);
    for (int i = 0; i < 40; ++i) ahead.Add(i, *root.File(i), 4096);
    ahead.Wake();
    for (int i = 0; i < taken; ++i) EXPECT_TRUE(ahead.Take(i).has_value());
  }
}

std::string ReadSession(TImageStream& s, std::int64_t chunk) {
  std::string out;
  std::string buf(static_cast<std::size_t>(chunk), '\0');
  for (std::int64_t n; (n = s.Read(buf.data(), chunk)) > 0;) out.append(buf, 0, static_cast<std::size_t>(n));
  return out;
}

struct TSession {
  std::unique_ptr<TScanned> scanned;
  fs::path cache;
};

// Sizes on both sides of a sector and of the read-ahead's limit, and a run of small
// files longer than its window.
TSession BuildMixed() {
  std::vector<std::size_t> sizes = {0, 1, 2047, 2048, 2049, 131071, 131072, 131073, 3 << 20, 0};
  for (int i = 0; i < 600; ++i) sizes.push_back(static_cast<std::size_t>(1000 + (i * 977) % 7000));
  TSession s{Scan(sizes), fenwix::test::MakeTempDir("rac") / "x.cache"};
  EXPECT_TRUE(s.scanned->tree->BuildStructures(QString::fromStdString(s.cache.string()), true));
  return s;
}

// Over the session's cache, which stays for the next stream.
std::unique_ptr<TImageStream> OpenSession(TSession& s) {
  return std::make_unique<TImageStream>(
      *s.scanned->tree, TFileCluster::CreateSpannedReaderStream(QString::fromStdString(s.cache.string())));
}

TEST(ImageStream, ReadAheadDeliversTheSameSessionInChunksOfEverySize) {
  TSession s = BuildMixed();
  TImageTree& tree = *s.scanned->tree;
  std::string first;
  for (const std::int64_t sectors : {1, 3, 64, 2047, 2048, 4096}) {
    SCOPED_TRACE(sectors);
    const std::string image = ReadSession(*OpenSession(s), sectors * 2048);
    ASSERT_EQ(static_cast<std::size_t>(tree.ImageSize() * 2048), image.size());
    if (first.empty()) {
      first = image;
      for (int i = 0; i < tree.rootdir().FileCount(); ++i) {
        const TFileEntry& f = *tree.rootdir().File(i);
        std::string expected = fenwix::test::ReadFile(f.OriginalFilePath().toStdString());
        expected.resize(static_cast<std::size_t>(f.AllocationSize() * 2048), '\0');
        ASSERT_EQ(expected, image.substr(std::size_t{f.MediaStartLba()} * 2048, expected.size())) << i;
      }
    } else {
      EXPECT_TRUE(first == image);
    }
  }
}

// A source read ahead whose sectors two Reads share is read again when it is reached:
// changed between the two, it fails the second with its name.
TEST(ImageStream, ASourceChangedWhileItIsDeliveredIsSeenThoughReadAhead) {
  TSession s = BuildMixed();
  TImageTree& tree = *s.scanned->tree;
  const TDirEntry& root = tree.rootdir();
  // The first small file of several sectors after the first 200 sectors of data.
  const std::int64_t after = tree.DataLba() + 200;
  const TFileEntry* split = nullptr;
  for (int i = 0; i < root.FileCount(); ++i)
    if (const TFileEntry* f = root.File(i); f->AllocationSize() > 1 && f->Size() < 8000 && f->MediaStartLba() > after &&
                                            (!split || f->MediaStartLba() < split->MediaStartLba()))
      split = f;
  ASSERT_NE(nullptr, split);
  auto stream = OpenSession(s);
  std::string buf((std::size_t{split->MediaStartLba()} + 1) * 2048, '\0');
  ASSERT_EQ(static_cast<std::int64_t>(buf.size()), stream->Read(buf.data(), static_cast<std::int64_t>(buf.size())));
  WriteBytes(split->OriginalFilePath().toStdString(), 10, 5);
  try {
    ReadSession(*stream, 1 << 20);
    ADD_FAILURE() << "a source changed while it was delivered passed";
  } catch (const EQelIoError& e) {
    EXPECT_NE(std::string(e.what()).find(split->OriginalFilePath().toStdString()), std::string::npos) << e.what();
  }
}

}  // namespace
