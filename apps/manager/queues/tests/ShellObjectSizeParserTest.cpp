#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << std::string(bytes, 'x');
}

class ShellSizeParsing : public ::testing::Test {
 protected:
  ShellSizeParsing() : root(fs::path(dir.path().toStdString()) / "tree") {
    Write(root / "a.txt", 3);
    Write(root / "sub" / "b.wav", 5);
    Write(root / "sub" / "deeper" / "c.txt", 7);
    // A link back up must not be followed.
    fs::create_directory_symlink(root, root / "sub" / "loop");
  }
  QString Path(const fs::path& p) const { return QString::fromStdString(p.string()); }

  QTemporaryDir dir;
  fs::path root;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  TFenwixProject project{settings};
};

TEST_F(ShellSizeParsing, ParsedOnlyOnceTheWholeTreeIsMeasured) {
  TManagerWorkQueues queues(project);
  TShellInfoHolder& holder = queues.ShellInfo();
  TShellObjectSizeParser& top = holder.GetEntry(Path(root) + "/");
  EXPECT_EQ(top.FullPath(), Path(root));
  std::set<QString> notified;
  // The top level measured here, its entries queued but held back.
  queues.ShellSizeQueue().PauseProcess();
  top.ThreadLoad([&](TShellObjectSizeParser& p) { notified.insert(p.FullPath()); });
  top.Parse();
  EXPECT_FALSE(top.Parsed());
  queues.ShellSizeQueue().ContinueProcess();
  queues.ShellSizeQueue().WaitUntilIdle();
  EXPECT_TRUE(top.Parsed());
  EXPECT_TRUE(top.IsFolder());
  EXPECT_EQ(top.DisplayName(), "tree");
  EXPECT_EQ(top.RecurseSize(), 15);
  std::int64_t sum = 0;
  EXPECT_TRUE(top.BiggerThan(sum, 4));
  sum = 0;
  EXPECT_FALSE(top.BiggerThan(sum, 15));
  EXPECT_EQ(sum, 15);
  // Every job reported, with the notification the top asked for.
  EXPECT_EQ(notified, (std::set<QString>{Path(root), Path(root / "a.txt"), Path(root / "sub"),
                                         Path(root / "sub" / "b.wav"), Path(root / "sub" / "deeper"),
                                         Path(root / "sub" / "deeper" / "c.txt"), Path(root / "sub" / "loop")}));
  // The same path, case aside, is the same parser.
  EXPECT_EQ(&holder.GetEntry(Path(root / "A.TXT")), &holder.GetEntry(Path(root / "a.txt")));
  queues.ClearShellInfo();
  EXPECT_EQ(holder.Count(), 0);
}

TEST_F(ShellSizeParsing, AudioAndPlayingTimeInAudioProjectsAndPresenceInTheProject) {
  project.SetProjectMode(PROJECT_KIND_AUDIOCD);
  project.MediaProbe = [](const QString& path, std::int64_t& duration, int& streams) {
    duration = path.endsWith(".wav") ? 2'000'000 : 0;
    streams = duration > 0;
    return true;
  };
  TManagerWorkQueues queues(project);
  TShellObjectSizeParser& top = queues.ShellInfo().GetEntry(Path(root));
  top.ThreadLoad({});
  queues.ShellSizeQueue().WaitUntilIdle();
  ASSERT_TRUE(top.Parsed());
  EXPECT_TRUE(top.ContainsAudio());
  EXPECT_FALSE(queues.ShellInfo().GetEntry(Path(root / "a.txt")).ContainsAudio());
  std::int64_t time = 0;
  EXPECT_TRUE(top.LongerThan(time, 1'999'999));
  time = 0;
  EXPECT_FALSE(top.LongerThan(time, 2'000'000));

  TShellObjectSizeParser& wav = queues.ShellInfo().GetEntry(Path(root / "sub" / "b.wav"));
  EXPECT_FALSE(wav.PresentInProject());
  ASSERT_NE(project.RootDir().AddEntry(Path(root / "sub" / "b.wav"), {}), nullptr);
  EXPECT_TRUE(wav.PresentInProject());
}

TEST_F(ShellSizeParsing, AMissingPathStaysUnparsedAndANewParserTakesTheGivenDuration) {
  TManagerWorkQueues queues(project);
  TShellObjectSizeParser& missing = queues.ShellInfo().GetEntry(Path(root / "nothing"), 1.5 / 86400.0);
  EXPECT_EQ(missing.Duration(), 1'500'000);
  missing.ThreadLoad({});
  queues.ShellSizeQueue().WaitUntilIdle();
  EXPECT_FALSE(missing.Parsed());
  EXPECT_TRUE(missing.IsFolder());
}

}  // namespace
