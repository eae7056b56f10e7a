// Which file named with "manager_fl" the run deletes after reading: only a list the
// Manager made in its private folder; a document or a saved project stays as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/engine/core/tests/StartedLog.h"
#include "apps/engine/core/tests/StepRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/HandOffList.h"
#include "foundation/settings/FenwixSettings.h"
#include "tests/support/QtPath.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::test::MakeTempDir;
using fenwix::test::ReadFile;
using fenwix::test::WriteFile;

// A project of one folder, saved as the Manager saves it.
void SaveProject(const fs::path& file, const fs::path& folder) {
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TFenwixProject p(settings);
  p.SetProjectMode(PROJECT_KIND_DATA);
  p.RootDir().AddEntry(Q(folder), {});
  ASSERT_TRUE(p.SaveToFile(Q(file), true)) << p.LastError().toStdString();
}

TEST(HandOffRemoval, OnlyTheManagersOwnListIsDeleted) {
  const fs::path home = MakeTempDir("home/user");
  fs::permissions(home, fs::perms::owner_all);
  WriteFile(home / "Data" / "a.txt", "a");
  const fs::path lists = HandOffListFolder().toStdString();

  WriteFile(home / "docs" / "thesis.docx", "PK\x03\x04 my thesis");
  SaveProject(home / "holiday.fxc", home / "Data");
  SaveProject(lists / "~fxc_fl-R-0123456789abcdef.fxc", home / "Data");
  // The Manager's name form, but not where the Manager writes.
  SaveProject(home / "~fxc_fl-R-0123456789abcdef.fxc", home / "Data");
  // In the Manager's folder, but not a name it makes.
  SaveProject(lists / "kept.fxc", home / "Data");
  SaveProject(lists / "~fxc_fl-R-0123.fxc", home / "Data");
  // The Manager's name in its folder, but no list.
  WriteFile(lists / "~fxc_fl-iso-fedcba9876543210.fxc", std::string("\0\1\2", 3));

  const struct {
    fs::path file;
    bool loads;
    bool removed;
  } cases[] = {
      {home / "docs" / "thesis.docx", false, false},
      {home / "holiday.fxc", true, false},
      {lists / "~fxc_fl-R-0123456789abcdef.fxc", true, true},
      {home / "~fxc_fl-R-0123456789abcdef.fxc", true, false},
      {lists / "kept.fxc", true, false},
      {lists / "~fxc_fl-R-0123.fxc", true, false},
      {lists / "~fxc_fl-iso-fedcba9876543210.fxc", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    StartedLog log;
    const std::string before = ReadFile(c.file);
    TAnswerWindow window;
    QueuePoster poster;
    StepRun run(window, poster, {"manager_fl=" + Q(c.file)});
    EXPECT_EQ(run.Load(), c.loads);
    EXPECT_EQ(fs::exists(c.file), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(ReadFile(c.file), before);
    }
    if (!c.loads) {
      EXPECT_TRUE(log.HasStart("File list \"" + Q(c.file) + "\" could not be read: ")) << log.All();
    }
  }
}

// A link in the Manager's folder that points at a user's file is not the list itself.
TEST(HandOffRemoval, ALinkNamedLikeAListIsNotFollowedIntoADelete) {
  const fs::path home = MakeTempDir("home/linked");
  fs::permissions(home, fs::perms::owner_all);
  WriteFile(home / "Data" / "a.txt", "a");
  SaveProject(home / "holiday.fxc", home / "Data");
  const fs::path link = fs::path(HandOffListFolder().toStdString()) / "~fxc_fl-R-00000000000000aa.fxc";
  fs::create_symlink(home / "holiday.fxc", link);
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run(window, poster, {"manager_fl=" + Q(link)});
  EXPECT_TRUE(run.Load());
  EXPECT_TRUE(fs::exists(home / "holiday.fxc"));
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
