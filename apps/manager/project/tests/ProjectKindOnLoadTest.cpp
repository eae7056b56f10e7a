// The kind a project file names is one the suite has, and every load that sets a kind
// sets it up as choosing it would: description, title and file types.
#include <gtest/gtest.h>

#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace projecttest;

namespace {

class ProjectKindOnLoad : public ProjectFixture {};

// The accepted values are tried along with their neighbours: 8 just above 7, and 98 and 100 around
// 99. The values -1 and 256 would turn into 255 and 0 if they were cut to eight bits before the
// check, and 256 would then pass as a data project.
TEST_F(ProjectKindOnLoad, OnlyTheSuitesKindsAreTaken) {
  MakeFile(dir / "a.txt", "a");
  const struct {
    const char* type;
    bool loads;
  } cases[] = {{"0", true},   {"7", true},    {"99", true},   {"8", false},  {"42", false},
               {"98", false}, {"100", false}, {"255", false}, {"-1", false}, {"256", false}};
  for (const auto& c : cases) {
    project = NewProject();
    fenwix::test::WriteFile(dir / "k.fxc", std::string(";type=") + c.type + "\r\n" + dir.string() + "/a.txt\r\n");
    EXPECT_EQ(project->LoadFromFile(Q(dir / "k.fxc")), c.loads) << c.type;
    if (c.loads) continue;
    // The list also names a file that exists, so an empty project shows that the refusal came
    // before any entry was kept.
    EXPECT_EQ(project->ProjectMode(), PROJECT_KIND_ASK) << c.type;
    EXPECT_TRUE(project->Empty()) << c.type;
    // The quotes belong to the match, so the message must name the whole value and not just
    // contain its digits.
    EXPECT_TRUE(project->LastError().contains(QStringLiteral("\"%1\"").arg(c.type)))
        << c.type << " " << project->LastError().toStdString();
  }
}

TEST_F(ProjectKindOnLoad, LoadedKindsAreSetUp) {
  MakeFile(dir / "dvd/VIDEO_TS/VIDEO_TS.IFO", "ifo");
  MakeFile(dir / "dvd/VIDEO_TS/VTS_01_1.VOB", "vob");
  MakeFile(dir / "dvd/VIDEO_TS/notes.txt", "kept: the folder is taken whole");
  MakeFile(dir / "bd/BDMV/index.bdmv", "bd");
  MakeFile(dir / "iso/src/a.txt", "in the image");
  // The image comes from an outside tool, so this load does not rest on the project's own image
  // writer.
  const auto made =
      RunTool(QStringLiteral("genisoimage"), {"-quiet", "-J", "-o", Q(dir / "iso/disc.iso"), Q(dir / "iso/src")},
              ToolOptions().MergeErr());
  ASSERT_EQ(made.code, 0) << made.out;
  const struct {
    fs::path file;
    std::uint8_t kind;
    const char* description;
    int files;
  } cases[] = {
      {dir / "dvd/VIDEO_TS/VIDEO_TS.IFO", PROJECT_KIND_VIDEODVD, "DVD Video project", 3},
      {dir / "bd/BDMV/index.bdmv", PROJECT_KIND_VIDEOBLURAY, "Blu-ray Video project", 1},
      {dir / "iso/disc.iso", PROJECT_KIND_BURNISO, "Burn an ISO image", 1},
  };
  for (const auto& c : cases) {
    project = NewProject();
    int switched = 0;
    // Set before the load, because the kind changes during it. Exactly one call is expected.
    project->OnProjectTypeSwitched = [&] { ++switched; };
    ASSERT_TRUE(project->LoadFromFile(Q(c.file))) << c.file << project->LastError().toStdString();
    EXPECT_EQ(project->ProjectMode(), c.kind) << c.file;
    EXPECT_EQ(switched, 1) << c.file;
    EXPECT_EQ(project->ProjectModeDescription(), QString::fromLatin1(c.description)) << c.file;
    EXPECT_FALSE(project->ProjectModeTitle().isEmpty()) << c.file;
    EXPECT_FALSE(project->ExtensionFilterStr().isEmpty()) << c.file;
    EXPECT_EQ(project->RootDir().FileCount(true), c.files) << c.file;
  }
}

}  // namespace
