#include "apps/manager/window/ExplorerFit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "foundation/settings/FenwixSettings.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << std::string(bytes, 'x');
}

// small.txt 100 bytes, big.bin 2000, pair/ (two of 600), song.wav (2 s of sound).
class ExplorerFit : public ::testing::Test {
 protected:
  ExplorerFit() : root(fs::path(dir.path().toStdString())) {
    Write(root / "small.txt", 100);
    Write(root / "big.bin", 2000);
    Write(root / "pair" / "one.bin", 600);
    Write(root / "pair" / "two.bin", 600);
    Write(root / "song.wav", 5);
    project.MediaProbe = [](const QString& path, std::int64_t& duration, int& streams) {
      duration = path.endsWith(".wav") ? 2'000'000 : 0;
      streams = duration > 0;
      return true;
    };
  }
  QString Path(const char* name) const { return QString::fromStdString((root / name).string()); }
  // The marker once the path is measured.
  TExplorerMarker Measured(TExplorerFit& fit, const char* name) {
    fit.Marker(Path(name));
    queues.ShellSizeQueue().WaitUntilIdle();
    return fit.Marker(Path(name));
  }

  QTemporaryDir dir;
  fs::path root;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  TFenwixProject project{settings};
  TManagerWorkQueues queues{project};
  std::int64_t target = 0;
};

}  // namespace

TEST_F(ExplorerFit, MarkersFollowTheKindAndTheSpaceLeft) {
  struct TCase {
    std::uint8_t kind;
    std::int64_t target;
    const char* path;
    TExplorerMarker marker;
  };
  const TCase cases[] = {
      {PROJECT_KIND_DATA, 1000, "small.txt", EM_CanAdd},
      {PROJECT_KIND_DATA, 1000, "big.bin", EM_TooBig},
      {PROJECT_KIND_DATA, 1000, "pair", EM_TooBig},  // 1200 bytes below it
      {PROJECT_KIND_DATA, 1200, "pair", EM_CanAdd},
      {PROJECT_KIND_DATA, 0, "small.txt", EM_TooBig},  // no target size chosen
      // An audio CD in 1/60000 ms: 3 s, then 1 s.
      {PROJECT_KIND_AUDIOCD, 180'000'000, "song.wav", EM_CanAdd},
      {PROJECT_KIND_AUDIOCD, 60'000'000, "song.wav", EM_TooBig},
      {PROJECT_KIND_AUDIOCD, 180'000'000, "small.txt", EM_NoAudio},
      {PROJECT_KIND_AUDIOCD, 180'000'000, "pair", EM_NoAudio},
      // An MP3 disc holds estimates: 2 s at 128 kbit/s is 32 000 bytes, whatever the
      // source's size.
      {PROJECT_KIND_AUDIOMP3, 40'000, "song.wav", EM_CanAdd},
      {PROJECT_KIND_AUDIOMP3, 30'000, "song.wav", EM_TooBig},
      {PROJECT_KIND_AUDIOMP3, 40'000, "big.bin", EM_NoAudio},
  };
  TExplorerFit fit(project, [this] { return target; });
  fit.SetShellInfo(&queues.ShellInfo(), {});
  for (const TCase& c : cases) {
    project.SetProjectMode(c.kind);
    target = c.target;
    EXPECT_EQ(Measured(fit, c.path), c.marker) << int(c.kind) << " " << c.path << " in " << c.target;
  }
}

TEST_F(ExplorerFit, AnItemOfTheProjectIsMarkedAndTheProjectTakesSpace) {
  project.SetProjectMode(PROJECT_KIND_DATA);
  target = 2050;
  TExplorerFit fit(project, [this] { return target; });
  fit.SetShellInfo(&queues.ShellInfo(), {});
  EXPECT_EQ(Measured(fit, "big.bin"), EM_CanAdd);
  ASSERT_NE(project.RootDir().AddEntry(Path("big.bin"), {}), nullptr);
  EXPECT_EQ(fit.Marker(Path("big.bin")), EM_Present);
  EXPECT_EQ(Measured(fit, "small.txt"), EM_TooBig) << "50 bytes left";
  QString header, text;
  ASSERT_TRUE(fit.Hint(Path("big.bin"), false, header, text));
  EXPECT_EQ(header, QStringLiteral("big.bin"));
  EXPECT_EQ(text, QStringLiteral("This file is already present in current project"));
  EXPECT_EQ(Measured(fit, "pair"), EM_TooBig);
  ASSERT_TRUE(fit.Hint(Path("pair"), true, header, text));
  EXPECT_EQ(text, QStringLiteral("This folder (including subfolders) is too big to fit in current project"));
}

TEST_F(ExplorerFit, AnItemIsMeasuredOnceAndRepaintedWhenDone) {
  project.SetProjectMode(PROJECT_KIND_AUDIOCD);
  target = 180'000'000;
  int repaints = 0;
  TExplorerFit fit(project, [this] { return target; });
  fit.SetShellInfo(&queues.ShellInfo(), [&] { ++repaints; });
  queues.ShellSizeQueue().PauseProcess();
  EXPECT_EQ(fit.Marker(Path("song.wav")), EM_Measuring);
  QString header, text;
  ASSERT_TRUE(fit.Hint(Path("song.wav"), false, header, text));
  EXPECT_EQ(text, QStringLiteral("This file is currently being checked, please wait..."));
  ASSERT_TRUE(fit.Hint(Path("pair"), true, header, text));
  EXPECT_EQ(text, QStringLiteral("This folder is currently being parsed, please wait..."));
  queues.ShellSizeQueue().ContinueProcess();
  queues.ShellSizeQueue().WaitUntilIdle();
  const int afterFirst = repaints;
  EXPECT_GE(afterFirst, 2);
  for (int i = 0; i < 5; ++i) fit.Marker(Path("song.wav"));
  queues.ShellSizeQueue().WaitUntilIdle();
  EXPECT_EQ(repaints, afterFirst) << "painting again queues nothing";
  ASSERT_TRUE(fit.Hint(Path("song.wav"), false, header, text));
  EXPECT_EQ(text, QStringLiteral("This file is a valid audio file and can be added in current project"));

  // Cleared measurements are measured anew.
  queues.ClearShellInfo();
  EXPECT_EQ(Measured(fit, "song.wav"), EM_CanAdd);
  EXPECT_GT(repaints, afterFirst);
}

TEST_F(ExplorerFit, NoMarkersWithoutMeasurementsOrBeforeAKindIsChosen) {
  TExplorerFit fit(project, [] { return std::int64_t{0}; });
  QString header, text;
  project.SetProjectMode(PROJECT_KIND_DATA);
  EXPECT_FALSE(fit.Active());
  EXPECT_EQ(fit.Marker(Path("small.txt")), EM_CanAdd);
  EXPECT_FALSE(fit.Hint(Path("small.txt"), false, header, text));
  fit.SetShellInfo(&queues.ShellInfo(), {});
  EXPECT_TRUE(fit.Active());
  project.SetProjectMode(PROJECT_KIND_ASK);
  EXPECT_FALSE(fit.Active());
  EXPECT_EQ(queues.ShellInfo().Count(), 0) << "nothing measured while inactive";
}
