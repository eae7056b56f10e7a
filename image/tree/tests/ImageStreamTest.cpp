// The image stream: whole sectors, sources that changed or vanished, the guard when
// the file list ends early, and images that outside readers take as a whole:
// two sessions, and a file of more than 4 GiB in UDF.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "image/tree/ImageStream.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

struct TBuilt {
  fs::path src, cache;
  std::unique_ptr<TImageTree> tree;
  std::vector<std::pair<TLog_Kind, QString>> log;
};

// Three files of 3000, 0 and 5000 bytes, built with their sources left in place.
std::unique_ptr<TBuilt> Build() {
  auto b = std::make_unique<TBuilt>();
  b->src = fenwix::test::MakeTempDir("s");
  WriteBytes(b->src / "1.bin", 3000, 1);
  WriteBytes(b->src / "2.bin", 0, 2);
  WriteBytes(b->src / "3.bin", 5000, 3);
  b->tree = std::make_unique<TImageTree>();
  b->tree->OnLog = [p = b.get()](QObject*, TLog_Kind k, const QString& t, const TFormatArgs& a) {
    p->log.emplace_back(k, SafeFormat(t, a));
  };
  ScanInto(b->tree->rootdir(), b->src);
  b->cache = fenwix::test::MakeTempDir("c") / "x.cache";
  EXPECT_TRUE(b->tree->BuildStructures(QString::fromStdString(b->cache.string()), true));
  return b;
}

std::string ReadSession(TImageStream& s, std::int64_t chunk) {
  std::string out;
  std::string buf(static_cast<std::size_t>(chunk), '\0');
  for (std::int64_t n; (n = s.Read(buf.data(), chunk)) > 0;) out.append(buf, 0, static_cast<std::size_t>(n));
  return out;
}

std::string FileSectors(const std::string& image, const TFileEntry& f) {
  return image.substr(std::size_t{f.MediaStartLba()} * 2048, static_cast<std::size_t>(f.AllocationSize() * 2048));
}

TEST(ImageStream, WholeSectorsAndTheEnd) {
  auto b = Build();
  TImageStream s(*b->tree, QString::fromStdString(b->cache.string()));
  EXPECT_EQ(b->tree->ImageSize() * 2048, s.GetSize());
  std::string buf(3000, '\0');
  EXPECT_EQ(2048, s.Read(buf.data(), 3000));
  EXPECT_EQ(0, s.Read(buf.data(), 2000));
  EXPECT_EQ(2048, s.GetPosition());
  EXPECT_THROW(s.Seek(0, TSeekOrigin::soBeginning), EStreamError);
  const std::string rest = ReadSession(s, std::int64_t{7} * 2048);
  EXPECT_EQ(static_cast<std::size_t>(s.GetSize() - 2048), rest.size());
  EXPECT_EQ(0, s.Read(buf.data(), 2048));
  const std::string image = std::string(2048, '\0') + rest;
  const TDirEntry& root = b->tree->rootdir();
  std::string expected = fenwix::test::ReadFile(b->src / "1.bin");
  expected.resize(4096, '\0');
  EXPECT_EQ(expected, FileSectors(image, *root.File(0)));
  EXPECT_EQ(root.File(1)->MediaStartLba(), root.File(2)->MediaStartLba()) << "an empty file takes no sector";
}

bool Logged(const TBuilt& b, const char* text) {
  return std::any_of(b.log.begin(), b.log.end(),
                     [&](const auto& l) { return l.first == LK_WARNING && l.second.contains(QLatin1String(text)); });
}

// A source that changed since the scan fails the write with its name, unless the
// user chose to go on (ContinueOnFileError or the handler's answer); going on warns.
TEST(ImageStream, ChangedAndMissingSources) {
  const struct {
    const char* name;
    int size3;    // -1: deleted
    int handler;  // -1: none; else its answer
    bool continueOnError;
    const char* logged;
  } cases[] = {
      {"shrunk", 100, -1, false, nullptr},
      {"grown", 9000, -1, false, "BIGGER (9000) than expected (5000)"},
      {"missing", -1, -1, false, nullptr},
      {"shrunkGoingOn", 100, -1, true, "is smaller than when it was added"},
      {"grownGoingOn", 9000, -1, true, "is bigger than when it was added"},
      {"missingGoingOn", -1, -1, true, "Can't open file"},
      {"missingAllowedByHandler", -1, 1, false, "Can't open file"},
      {"grownRefusedByHandler", 9000, 0, true, "BIGGER (9000) than expected (5000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = Build();
    const fs::path third = b->src / "3.bin";
    if (c.size3 < 0)
      fs::remove(third);
    else
      WriteBytes(third, static_cast<std::size_t>(c.size3), 9);
    b->tree->ContinueOnFileError = c.continueOnError;
    if (c.handler >= 0)
      b->tree->OnFileError = [&](QObject*, TFILE_PROBLEM_KIND, TFileEntry*) { return c.handler == 1; };
    const bool goOn = c.handler >= 0 ? c.handler == 1 : c.continueOnError;
    TImageStream s(*b->tree, QString::fromStdString(b->cache.string()));
    if (!goOn) {
      try {
        ReadSession(s, 1 << 20);
        ADD_FAILURE() << "a changed source passed";
      } catch (const EQelIoError& e) {
        EXPECT_NE(std::string(e.what()).find("3.bin"), std::string::npos) << e.what();
      }
    } else {
      const std::string image = ReadSession(s, 1 << 20);
      ASSERT_EQ(static_cast<std::size_t>(s.GetSize()), image.size());
      std::string expected = c.size3 > 0 ? fenwix::test::ReadFile(third) : std::string();
      expected.resize(std::size_t{3} * 2048, '\0');
      EXPECT_EQ(expected, FileSectors(image, *b->tree->rootdir().File(2)));
    }
    if (c.logged) {
      EXPECT_TRUE(Logged(*b, c.logged));
    }
  }
}

// The size check when a source is opened does not see what happens while it is read.
TEST(ImageStream, SourceChangedWhileItIsReadFailsTheWrite) {
  for (const int newSize : {100, 9000}) {
    SCOPED_TRACE(newSize);
    auto b = Build();
    const TFileEntry& third = *b->tree->rootdir().File(2);
    TImageStream s(*b->tree, QString::fromStdString(b->cache.string()));
    std::string sector(2048, '\0');
    while (s.GetLba() <= third.MediaStartLba()) ASSERT_EQ(2048, s.Read(sector.data(), 2048));
    WriteBytes(b->src / "3.bin", static_cast<std::size_t>(newSize), 9);
    try {
      ReadSession(s, 2048);
      ADD_FAILURE() << "a source changed under the stream passed";
    } catch (const EQelIoError& e) {
      EXPECT_NE(std::string(e.what()).find("3.bin"), std::string::npos) << e.what();
    }
  }
}

// The source is opened without another look at what it is: a folder in its place fails
// the write with its name at the first read.
TEST(ImageStream, SourceReplacedByAFolderFailsTheWriteWithItsName) {
  auto b = Build();
  fs::remove(b->src / "3.bin");
  fs::create_directory(b->src / "3.bin");
  TImageStream s(*b->tree, QString::fromStdString(b->cache.string()));
  try {
    ReadSession(s, 1 << 20);
    ADD_FAILURE() << "a folder passed as the file";
  } catch (const EQelIoError& e) {
    EXPECT_NE(std::string(e.what()).find("3.bin"), std::string::npos) << e.what();
  }
}

TEST(ImageStream, AFileListShorterThanTheDataAreaDeliversZerosAndLogs) {
  auto b = Build();
  // The tree must not change under a stream; here it does, to reach the guard.
  b->tree->rootdir().RemoveFile(2);
  TImageStream s(*b->tree, QString::fromStdString(b->cache.string()));
  const std::string image = ReadSession(s, 2048);
  EXPECT_EQ(static_cast<std::size_t>(s.GetSize()), image.size());
  ASSERT_EQ(1u, b->log.size());
  EXPECT_EQ(LK_ERROR, b->log[0].first);
}

TEST(ImageStream, TwoSessionsReadByUdfinfoAnd7Zip) {
  const fs::path work = fenwix::test::MakeTempDir("two");
  const fs::path first = fenwix::test::MakeTempDir("first"), second = fenwix::test::MakeTempDir("second");
  WriteBytes(first / "old.txt", 5000, 1);
  WriteBytes(second / "new.txt", 7000, 2);
  WriteBytes(second / "sub/deeper.bin", 3, 3);
  TImageTree one;
  one.IncludeIso = one.IncludeJoliet = one.IncludeIsoFileVersion = true;
  one.IncludeUdf = true;
  one.SetLastSession(false);
  ScanInto(one.rootdir(), first);
  const std::int64_t size1 = BuildImage(one, work / "s1.iso");
  TImageTree two;
  two.IncludeIso = two.IncludeJoliet = two.IncludeIsoFileVersion = true;
  two.IncludeUdf = true;
  two.SetNewSessionStartLba(static_cast<std::uint32_t>(size1 / 2048));
  SetVolumeLabel(two.Volume(), "SECOND");
  ScanInto(two.rootdir(), second);
  BuildImage(two, work / "s2.iso");
  const fs::path both = work / "both.iso";
  {
    std::ofstream out(both, std::ios::binary);
    out << fenwix::test::ReadFile(work / "s1.iso") << fenwix::test::ReadFile(work / "s2.iso");
  }
  const QString image = QString::fromStdString(both.string());
  // An image file does not say where its last session starts: told, udfinfo reads
  // the second session; 7-Zip takes the anchor at sector 256 and reads the first.
  const auto info = RunTool("udfinfo", {"--startblock=" + QString::number(two.NewSessionStartLba()), image},
                            ToolOptions().MergeErr());
  EXPECT_EQ(0, info.code) << info.out;
  EXPECT_NE(std::string::npos, info.out.find("label=SECOND")) << info.out;
  EXPECT_EQ(0, RunTool("udfinfo", {image}, ToolOptions().MergeErr()).code);
  const fs::path out = work / "x";
  const auto x =
      RunTool("7z", {"x", "-tudf", "-o" + QString::fromStdString(out.string()), image}, ToolOptions().MergeErr());
  EXPECT_EQ(0, x.code) << x.out;
  EXPECT_EQ(std::string::npos, x.out.find("ERROR")) << x.out;
  ExpectSameFiles(first, out);
}

TEST(ImageStream, FileOfMoreThan4GiBInUdf) {
  const fs::path src = fenwix::test::MakeTempDir("big");
  WriteBytes(src / "head.txt", 10, 1);
  { std::ofstream(src / "big.bin").put('b'); }
  const std::uintmax_t size = (1ULL << 32) + (1 << 20) + 5;
  fs::resize_file(src / "big.bin", size);
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = tree.IncludeIsoFileVersion = true;
  tree.IncludeIso = tree.IncludeJoliet = false;
  tree.IncludeUdf = true;
  tree.SetUDF_Rev(UDF_201);
  ScanInto(tree.rootdir(), src);
  const fs::path img = fenwix::test::MakeTempDir("bigimg") / "big.iso";
  ASSERT_EQ(tree.ImageSize() * 2048, BuildImage(tree, img));
  const QString image = QString::fromStdString(img.string());
  EXPECT_EQ(0, RunTool("udfinfo", {image}, ToolOptions().MergeErr()).code);
  const auto l = RunTool("7z", {"l", "-tudf", image}, ToolOptions().MergeErr());
  EXPECT_EQ(0, l.code) << l.out;
  EXPECT_NE(std::string::npos, l.out.find(std::to_string(size))) << l.out;
  const auto x = RunTool("7z", {"e", "-tudf", "-so", image, "head.txt"});
  EXPECT_EQ(fenwix::test::ReadFile(src / "head.txt"), x.out.substr(0, 10));
}

}  // namespace
