// Extracting a tree's files from an image, verifying written files against their
// sources (whole and sampled), comparing with a folder, and names from a medium that
// try to lead outside the target folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "foundation/streams/QelFileStream.h"
#include "image/tree/tests/TreeFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace treetest;

// The tests write source files, build an image from them, and then extract, verify or compare it,
// judging the outcome by return values and by the calls made to OnFileOp. TImage does the setup
// and records those calls, where a position of zero or more is progress and a negative one is a
// result code. Between runs the tests damage the image, the sources or the target folder to
// provoke one specific result. Recorded calls pile up, so a test that runs several checks clears
// them in between.
struct TCall {
  QString file;
  std::int64_t pos;
};

struct TImage {
  fs::path src, image;
  TImageTree tree;
  std::vector<TCall> calls;
  explicit TImage(const std::vector<std::pair<std::string, std::size_t>>& files) {
    src = fenwix::test::MakeTempDir("src");
    unsigned seed = 1;
    // Each file gets its own seed, counted up in list order.
    for (const auto& [name, size] : files) WriteBytes(src / name, size, seed++);
    tree.IncludeIso = tree.IncludeJoliet = true;
    ScanInto(tree.rootdir(), src);
    image = fenwix::test::MakeTempDir("img") / "x.iso";
    EXPECT_GT(BuildImage(tree, image), 0);
    // Watching starts after the build, so the recorded calls come only from the operation under
    // test.
    Watch(tree);
  }
  void Watch(TImageTree& t) {
    // The handler keeps a pointer to this object, which must stay in place and outlive the watched
    // tree's operations. A call without a file is recorded under an empty name.
    t.OnFileOp = [this](QObject*, const TFileEntry* f, std::int64_t pos, std::int64_t, std::int64_t, std::int64_t,
                        bool&) {
      calls.push_back({f ? f->JolietName() : QString(), pos});
    };
  }
  std::unique_ptr<TQelFileStream> Open() const {
    return TQelFileStream::Create_to_read(QString::fromStdString(image.string()));
  }
  // Changes one byte of a file's copy in the image.
  void Spoil(const QString& name, std::int64_t offset) {
    TFileEntry* f = tree.rootdir().FindAnyFileEntry(name, true);
    ASSERT_NE(f, nullptr);
    std::fstream io(image, std::ios::in | std::ios::out | std::ios::binary);
    io.seekg(std::int64_t(f->MediaStartLba()) * 2048 + offset);
    const char c = char(io.get());
    // Reading the byte moved the position on by one, and a file stream needs a seek between a read
    // and a write anyway.
    io.seekp(std::int64_t(f->MediaStartLba()) * 2048 + offset);
    // XOR with a nonzero value always changes the byte; spoiling the same offset twice would
    // restore it.
    io.put(char(c ^ 0x5A));
  }
  std::vector<std::int64_t> Codes(const QString& name) const {
    std::vector<std::int64_t> out;
    for (const auto& c : calls)
      if (c.file == name && c.pos < 0) out.push_back(c.pos);
    return out;
  }
};

TEST(RipToFolder, ImageReadBackEqualsItsSources) {
  TImage img({{"a.bin", 100000}, {"b.txt", 3000}, {"empty", 0}, {"sub/deeper/c.bin", 70000}});
  // A second tree is filled from the image itself, so names, sizes and positions come from the
  // medium and not from the scan.
  TImageTree read;
  ASSERT_TRUE(read.ReadIso(QString::fromStdString(img.image.string())));
  img.Watch(read);
  auto medium = img.Open();
  const fs::path dest = fenwix::test::MakeTempDir("dest") / "out";
  ASSERT_TRUE(read.RipToFolder(*medium, QString::fromStdString(dest.string())));
  ExpectSameFiles(img.src, dest);

  std::vector<std::int64_t> progressOfA;
  for (const auto& c : img.calls)
    if (c.file == "a.bin") progressOfA.push_back(c.pos);
  // Progress comes after each block of 64 KiB: 65536, then the remaining 34464 bytes bring it to
  // 100000.
  EXPECT_EQ(progressOfA, (std::vector<std::int64_t>{65536, 100000}));
  struct stat original {
  }, extracted{};
  ASSERT_EQ(::stat((img.src / "a.bin").c_str(), &original), 0);
  ASSERT_EQ(::stat((dest / "a.bin").c_str(), &extracted), 0);
  // Only whole seconds are compared, not the fractions the file system may keep.
  EXPECT_EQ(extracted.st_mtim.tv_sec, original.st_mtim.tv_sec);

  // A second extraction replaces what is there, a link in a file's place included.
  const fs::path outside = fenwix::test::MakeTempDir("outside") / "victim";
  fenwix::test::WriteFile(outside, "keep");
  fs::remove(dest / "b.txt");
  // Writing through this link would overwrite the outside file, so the link itself has to be
  // replaced.
  fs::create_symlink(outside, dest / "b.txt");
  ASSERT_TRUE(read.RipToFolder(*medium, QString::fromStdString(dest.string())));
  ExpectSameFiles(img.src, dest);
  EXPECT_EQ(fenwix::test::ReadFile(outside), "keep");
}

// Entries as a crafted medium could name them, over sectors of zeros.
TEST(RipToFolder, NamesThatLeadOutsideExtractNothingThere) {
  const fs::path base = fenwix::test::MakeTempDir("trap");
  const fs::path dest = base / "dest";
  const fs::path outside = base / "outside";
  fs::create_directories(dest);
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, dest / "linked");
  const fs::path zeros = base / "zeros.img";
  fenwix::test::WriteFile(zeros, std::string(std::size_t{64} * 2048, '\0'));
  auto medium = TQelFileStream::Create_to_read(QString::fromStdString(zeros.string()));

  // In turn: climbing out, an absolute path, the parent folder itself, and climbing with
  // backslashes.
  const QString names[] = {"../x", "/" + QString::fromStdString((outside / "abs").string()), "..", "a\\..\\..\\y"};
  for (const QString& name : names) {
    TImageTree tree;
    // Sector 20 lies within the 64-sector medium, so the data is readable and the refusal must
    // come from the name.
    ASSERT_NE(tree.rootdir().AddFile("f", 0, {}, name, {{20, 1, 10}}, 10), nullptr);
    EXPECT_FALSE(tree.RipToFolder(*medium, QString::fromStdString(dest.string()))) << name.toStdString();
  }
  // The name "linked" is harmless in itself, but in the target folder it is already a link that
  // leads outside.
  for (const QString& dirName : {QStringLiteral(".."), QStringLiteral("linked")}) {
    TImageTree tree;
    TDirEntry* dir = tree.rootdir().AddDir(dirName, {}, 1);
    ASSERT_NE(dir, nullptr);
    ASSERT_NE(dir->AddFile("f", 0, {}, "x", {{20, 1, 10}}, 10), nullptr);
    EXPECT_FALSE(tree.RipToFolder(*medium, QString::fromStdString(dest.string()))) << dirName.toStdString();
  }
  EXPECT_TRUE(fs::is_empty(outside));
  // Nothing may be left anywhere under the base, the target folder included. The iterator does not
  // follow directory links, so each path appears once.
  for (const auto& e : fs::recursive_directory_iterator(base))
    EXPECT_TRUE(e.path() == dest || e.path() == dest / "linked" || e.path() == outside || e.path() == zeros)
        << e.path();
}

// The same through an image whose Joliet names were written that way.
TEST(RipToFolder, CraftedImageNamesExtractNothingOutside) {
  const fs::path base = fenwix::test::MakeTempDir("crafted");
  fenwix::test::WriteFile(base / "src" / "one", "1");
  fenwix::test::WriteFile(base / "src" / "two", "2");
  TImageTree tree;
  tree.IncludeIso = tree.IncludeJoliet = true;
  ScanInto(tree.rootdir(), base / "src");
  // The builder writes "/" as "_" in Joliet names: the crafted names are put back into
  // the image's Joliet records afterwards, as a hostile image would hold them.
  const QString crafted[] = {"../x", QString::fromStdString((base / "abs").string())};
  tree.rootdir().File(0)->SetJolietName(crafted[0]);
  tree.rootdir().File(1)->SetJolietName(crafted[1]);
  const fs::path image = base / "x.iso";
  ASSERT_GT(BuildImage(tree, image), 0);
  std::string bytes = fenwix::test::ReadFile(image);
  for (const QString& name : crafted) {
    const auto utf16be = [](const QString& text) {
      std::string out;
      for (QChar c : text) out += {char(c.unicode() >> 8), char(c.unicode() & 0xFF)};
      return out;
    };
    // Replacing "/" by "_" keeps the length, so the crafted name can be patched in without
    // shifting any record or length field.
    const std::string written = utf16be(QString(name).replace('/', '_')), wanted = utf16be(name);
    const std::size_t at = bytes.find(written);
    ASSERT_NE(at, std::string::npos) << name.toStdString();
    bytes.replace(at, written.size(), wanted);
  }
  fenwix::test::WriteFile(image, bytes);

  TImageTree read;
  ASSERT_TRUE(read.ReadIso(QString::fromStdString(image.string())));
  QStringList names;
  for (int i = 0; i < read.rootdir().FileCount(); ++i) names << read.rootdir().File(i)->JolietName();
  auto medium = TQelFileStream::Create_to_read(QString::fromStdString(image.string()));
  // The target is two levels down so that "../x" would land in base/deep/x, where the test can
  // look for it.
  const fs::path dest = base / "deep" / "dest";
  // The names came back as written: the image is the crafted one.
  ASSERT_EQ(names.size(), 2);
  ASSERT_EQ(names[0], "../x");
  ASSERT_TRUE(names[1].startsWith('/')) << names[1].toStdString();
  EXPECT_FALSE(read.RipToFolder(*medium, QString::fromStdString(dest.string())));
  EXPECT_FALSE(fs::exists(base / "deep" / "x"));
  EXPECT_FALSE(fs::exists(base / "abs"));
  EXPECT_TRUE(fs::is_empty(dest));
}

TEST(CheckOnMedia, EqualThenEachKindOfDifference) {
  TImage img({{"1.bin", 70000}, {"2.bin", 5000}, {"3.bin", 3000}, {"4.bin", 100}});
  auto medium = img.Open();
  bool finish = false;
  EXPECT_TRUE(img.tree.rootdir().CheckOnMedia(*medium, finish, false));
  // 70000 + 5000 + 3000 + 100 bytes: the global position ends at the sum of all sizes.
  EXPECT_EQ(img.tree.FileOp_Global_Pos(), 78100);
  for (const auto& c : img.calls) EXPECT_GE(c.pos, 0);

  img.calls.clear();
  img.Spoil("1.bin", 40000);
  fs::remove(img.src / "2.bin");
  // 7 bytes now stand against the 3000 in the image, so the size alone settles it.
  fenwix::test::WriteFile(img.src / "3.bin", "shorter");
  EXPECT_FALSE(img.tree.rootdir().CheckOnMedia(*medium, finish, false));
  EXPECT_EQ(img.Codes("1.bin"), std::vector<std::int64_t>{FOC_CONTENT_DIFFERS});
  EXPECT_EQ(img.Codes("2.bin"), std::vector<std::int64_t>{FOC_SOURCE_MISSING});
  EXPECT_EQ(img.Codes("3.bin"), std::vector<std::int64_t>{FOC_SIZE_DIFFERS});
  // The walk goes on past the differences: the last file was checked, and is equal.
  EXPECT_TRUE(img.Codes("4.bin").empty());
  // An empty list of codes would also result if the file had never been visited, so this asks for
  // at least one call for it.
  EXPECT_FALSE(std::none_of(img.calls.begin(), img.calls.end(), [](const TCall& c) { return c.file == "4.bin"; }));

  // A medium that ends inside a file cannot be read there.
  img.calls.clear();
  TFileEntry* last = img.tree.rootdir().FindAnyFileEntry("4.bin", true);
  // Only 10 of the file's 100 bytes remain in the image, while the source is still complete.
  fs::resize_file(img.image, std::int64_t(last->MediaStartLba()) * 2048 + 10);
  auto cut = img.Open();
  EXPECT_FALSE(img.tree.rootdir().CheckOnMedia(*cut, finish, false));
  EXPECT_EQ(img.Codes("4.bin"), std::vector<std::int64_t>{FOC_MEDIA_UNREADABLE});
}

TEST(CheckOnMedia, StopFromProgressIsNotEqual) {
  TImage img({{"1.bin", 70000}, {"2.bin", 5000}});
  // This replaces the recording handler; clearing the flag is how a progress handler asks for a
  // stop.
  img.tree.OnFileOp = [](QObject*, const TFileEntry*, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                         bool& ok) { ok = false; };
  auto medium = img.Open();
  bool finish = false;
  EXPECT_FALSE(img.tree.rootdir().CheckOnMedia(*medium, finish, false));
  // The flag tells the caller that the walk was stopped, which the result alone does not
  // distinguish from a difference.
  EXPECT_TRUE(finish);
}

TEST(CheckOnMedia, FastModeSamplesTwentyBlocks) {
  constexpr std::int64_t kLength = 20 << 20;
  TImage img({{"big.bin", std::size_t(kLength)}});
  // The sampled places depend on this generator, so it is seeded before the run.
  img.tree.SampleRandom().seed(7);
  auto medium = img.Open();
  bool finish = false;
  EXPECT_TRUE(img.tree.rootdir().CheckOnMedia(*medium, finish, true));
  std::vector<std::int64_t> expected;
  // Twenty reports spread evenly from 0 to the full length; the second is at 20971520 / 19 =
  // 1103764.
  for (std::int64_t k = 0; k < 20; ++k) expected.push_back(kLength * k / 19);
  std::vector<std::int64_t> seen;
  for (const auto& c : img.calls) seen.push_back(c.pos);
  EXPECT_EQ(seen, expected);

  // Not sampled: by design not found. In the first sample: found.
  img.Spoil("big.bin", (1 << 20) + 5);
  // The same seed repeats the same choice of samples, so the spoiled byte is missed on every run
  // of the test.
  img.tree.SampleRandom().seed(7);
  EXPECT_TRUE(img.tree.rootdir().CheckOnMedia(*medium, finish, true));
  img.Spoil("big.bin", 100);
  EXPECT_FALSE(img.tree.rootdir().CheckOnMedia(*medium, finish, true));
}

TEST(CompareToFolder, AbortsAtTheFirstMissingFile) {
  TImage img({{"1.bin", 3000}, {"2.bin", 4000}});
  auto medium = img.Open();
  const fs::path other = fenwix::test::MakeTempDir("other");
  fs::copy_file(img.src / "2.bin", other / "2.bin");
  // The slash at the end matters: the report shows the file name joined directly to this text.
  const QString folder = QString::fromStdString(other.string()) + "/";
  QStringList report;
  // The result counts differences, and a missing file is one of them.
  EXPECT_EQ(img.tree.CompareToFolder(*medium, folder, COMPSETTING_ABORT_IF_DIFF, &report), 1);
  EXPECT_EQ(report, QStringList{"FILE MISSING: \"" + folder + "1.bin\""});

  fs::copy_file(img.src / "1.bin", other / "1.bin");
  report.clear();
  EXPECT_EQ(img.tree.CompareToFolder(*medium, folder, 0, &report), 0);
  img.Spoil("2.bin", 10);
  EXPECT_EQ(img.tree.CompareToFolder(*medium, folder, 0, &report), 1);
  // A content difference raises the count but adds no line to the report with these settings.
  EXPECT_TRUE(report.isEmpty());
}

TEST(CompareToFile, FilesOfTenMegabytesAreReadOnlyOnAFullCompare) {
  TImage img({{"big.bin", 10 << 20}});
  auto medium = img.Open();
  img.Spoil("big.bin", 5 << 20);
  TFileEntry* big = img.tree.rootdir().File(0);
  bool cancelled = false;
  // At exactly 10 MiB the contents are not read without the full compare flag, so the spoiled byte
  // in the middle goes unnoticed. The next call reads them and finds it.
  EXPECT_TRUE(big->CompareToFile(*medium, {}, cancelled, 0, nullptr));
  EXPECT_FALSE(big->CompareToFile(*medium, {}, cancelled, COMPSETTING_FULL_COMPARE, nullptr));
  EXPECT_FALSE(cancelled);
}

}  // namespace
