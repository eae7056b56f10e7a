// What a chosen folder is written as: a video structure takes the folder around its
// own marker folder, never one further up that happens to share its name; audio is
// found in the first scan, which a data disc keeps as it is.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "apps/engine/core/tests/StepRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "image/tree/DirEntry.h"
#include "image/tree/ImageTree.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::WriteFile;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

struct Loading {
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run{window, poster, {}};
  TFenwixProject& project() { return run.Project(); }
};

TEST(ContentDetection, VideoRootIsTheFolderAroundTheMarkerFolder) {
  const struct {
    const char* parent;  // a folder above the structure, named like its marker folder
    const char* marker;
    const char* file;
    TQuestion question;
    uint8_t kind;
    const char* onDisc;
  } cases[] = {
      {"bdmv", "BDMV", "index.bdmv", TQuestion::BluRay, PROJECT_KIND_VIDEOBLURAY, "\\BDMV\\index.bdmv"},
      {"BdMv", "BDMV", "index.bdmv", TQuestion::BluRay, PROJECT_KIND_VIDEOBLURAY, "\\BDMV\\index.bdmv"},
      {"BDAV", "BDAV", "info.bdav", TQuestion::BluRay, PROJECT_KIND_VIDEOBLURAY, "\\BDAV\\info.bdav"},
      {"video_ts", "VIDEO_TS", "VIDEO_TS.IFO", TQuestion::VideoDvd, PROJECT_KIND_VIDEODVD, "\\VIDEO_TS\\VIDEO_TS.IFO"},
      {"Video_Ts", "video_ts", "VIDEO_TS.IFO", TQuestion::VideoDvd, PROJECT_KIND_VIDEODVD, "\\VIDEO_TS\\VIDEO_TS.IFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent);
    const fs::path x = MakeTempDir("nested") / "X";
    const fs::path movie = x / c.parent / "MOVIE";
    WriteFile(movie / c.marker / c.file, "marker");
    WriteFile(movie / c.marker / "STREAM" / "00000.m2ts", std::string(3000, 's'));
    WriteFile(x / c.parent / "unrelated.txt", std::string(7000, 'u'));
    WriteFile(x / "other" / "big.bin", std::string(9000, 'b'));
    Loading l;
    l.window.Answers().Set(QStringLiteral("Folder"), Q(x));
    l.window.Answers().Set(c.question, TAnswer::Yes);
    ASSERT_TRUE(l.run.Load());
    EXPECT_EQ(l.project().ProjectMode(), c.kind);
    EXPECT_EQ(l.project().ProjectName(), "MOVIE");
    TImageTree& tree = l.run.ImageTree();
    EXPECT_NE(tree.FindMediaFile(c.onDisc), nullptr);
    EXPECT_EQ(tree.rootdir().FindAnyFileEntry(QStringLiteral("unrelated.txt"), true), nullptr);
    EXPECT_EQ(tree.rootdir().FindAnyFileEntry(QStringLiteral("big.bin"), true), nullptr);
    EXPECT_EQ(tree.rootdir().FindSubDirIndex("MOVIE"), -1);
    EXPECT_EQ(l.run.RequiredSize(), int64_t(3000 + 6));
  }
}

// A marker file in a folder not named for its structure: that folder is the root,
// not everything around it.
TEST(ContentDetection, MarkerOutsideItsNamedFolderKeepsItsOwnFolder) {
  const fs::path x = MakeTempDir("loose") / "X";
  WriteFile(x / "Disc" / "index.bdmv", "marker");
  WriteFile(x / "big.bin", std::string(9000, 'b'));
  Loading l;
  l.window.Answers().Set(QStringLiteral("Folder"), Q(x / "Disc"));
  l.window.Answers().Set(TQuestion::BluRay, TAnswer::Yes);
  ASSERT_TRUE(l.run.Load());
  EXPECT_EQ(l.project().ProjectName(), "Disc");
  EXPECT_EQ(l.run.ImageTree().rootdir().FindAnyFileEntry(QStringLiteral("big.bin"), true), nullptr);
  EXPECT_EQ(l.run.RequiredSize(), 6);
}

TEST(ContentDetection, AudioIsFoundInTheFirstScan) {
  const fs::path root = MakeTempDir("scan") / "Mixed";
  int files = 0;
  for (int d = 0; d < 4; ++d)
    for (int f = 0; f < 25; ++f, ++files)
      WriteFile(root / ("d" + std::to_string(d)) / ("f" + std::to_string(f) + ".txt"), "x");
  WriteFile(root / "song.wav", "RIFF");
  WriteFile(root / "d0" / "tune.mp3", "ID3");
  WriteFile(root / "d1" / "again.wav", "RIFF");  // an ending already seen
  files += 3;
  const struct {
    int64_t seconds;  // each audio file's
    TAnswer answer;
    uint8_t kind;
  } cases[] = {{10, TAnswer::Yes, PROJECT_KIND_DATA},
               {120, TAnswer::No, PROJECT_KIND_DATA},
               {120, TAnswer::Yes, PROJECT_KIND_AUDIOCD}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    Loading l;
    QStringList probed;
    std::mutex probedLock;  // the offer probes several files at once
    l.project().MediaProbe = [&](const QString& path, int64_t& duration, int& streams) {
      const std::lock_guard guard(probedLock);
      probed << QFileInfo(path).fileName();
      duration = c.seconds * 1000000;
      streams = 1;
      return true;
    };
    l.run.AudioDurationProbe() = l.project().MediaProbe;
    l.window.Answers().Set(QStringLiteral("Folder"), Q(root));
    l.window.Answers().Set(TQuestion::AudioCd, c.answer);
    ASSERT_TRUE(l.run.Load());
    EXPECT_EQ(l.project().ProjectMode(), c.kind);
    probed.sort();
    if (c.kind == PROJECT_KIND_DATA) {
      // The folder scanned once, straight into the tree (no project pass), its audio
      // files alone probed; the tree has it all.
      EXPECT_EQ(l.project().ScannedFiles, 0);
      EXPECT_EQ(l.run.ImageTree().rootdir().RecurseFileCount(), files);
      EXPECT_EQ(probed, (QStringList{"again.wav", "song.wav", "tune.mp3"}));
      EXPECT_NE(l.run.ImageTree().FindMediaFile("\\Mixed\\d3\\f24.txt"), nullptr);
      EXPECT_EQ(l.project().ProjectName(), "Mixed");
    } else {
      EXPECT_EQ(l.run.RequiredSize(), 3 * c.seconds * 176400);
      EXPECT_EQ(l.run.ImageTree().rootdir().FindAnyFileEntry(QStringLiteral("f0.txt"), true), nullptr);
    }
  }
}

// A chosen folder and its subfolders, with files or without, keep their own dates on
// the disc.
TEST(ContentDetection, FolderRunKeepsEveryFolderDate) {
  const fs::path root = MakeTempDir("dates") / "Dated";
  WriteFile(root / "full" / "f.txt", "x");
  fs::create_directories(root / "empty");
  constexpr int64_t kSeconds = 981158400;  // 2001-02-03 00:00:00 UTC
  for (const fs::path& d : {root / "full", root / "empty", root}) {
    const timespec times[2] = {{kSeconds, 0}, {kSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
  }
  Loading l;
  l.window.Answers().Set(QStringLiteral("Folder"), Q(root));
  ASSERT_TRUE(l.run.Load());
  const TDirEntry& top = *l.run.ImageTree().rootdir().Dir(0);
  ASSERT_EQ(top.JolietName(), "Dated");
  for (const TDirEntry* d : std::initializer_list<const TDirEntry*>{&top, top.Dir(0), top.Dir(1)}) {
    SCOPED_TRACE(d->JolietName().toStdString());
    EXPECT_NEAR(d->UTCModificationTime(), 25569.0 + kSeconds / 86400.0, 1e-6);
  }
}

}  // namespace
