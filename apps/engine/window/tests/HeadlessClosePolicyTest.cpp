// Tarvex without a screen, given a data project's list that says to leave the disc open
// and an answer file that takes the switch to a multisession project: the list's policy
// decides, so the disc stays appendable for the next session.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <string>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/vrec/MediumState.h"
#include "platform/vrec/VirtualDrive.h"
#include "platform/vrec/VirtualRecorder.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;

const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A data project of one folder with the given close policy, saved as the Manager hands
// it over.
fs::path SaveList(const fs::path& folder, TMultisessionDiscPolicy policy, char writer) {
  TFenwixSettings settings(kKey);
  TFenwixProject p(settings);
  p.SetProjectMode(PROJECT_KIND_DATA);
  EXPECT_TRUE(p.RootDir().AddEntry(Q(folder), {}));
  p.MultisessionInfos().MultisessionDiscPolicy = policy;
  p.SetDefaultWriter(writer);
  fs::path list = fenwix::test::MakeTempDir("list") / "project.fxc";
  EXPECT_TRUE(p.SaveToFile(Q(list), true)) << p.LastError().toStdString();
  return list;
}

fenwix::test::ToolResult RunTarvex(const fs::path& list, char writer) {
  const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
  fenwix::test::WriteFile(answers, "Writer=" + std::string(1, writer) + "\nSwitchToMultisession=Yes\n");
  return fenwix::test::RunTool({FENWIX_TARVEX, "manager_fl=" + list.string(), "-answers=" + answers.string()},
                               fenwix::test::ToolOptions().Env("QT_QPA_PLATFORM", "offscreen").MergeErr());
}

TEST(HeadlessClosePolicy, AListThatKeepsTheDiscOpenKeepsItOpenAfterTheSwitch) {
  TFenwixSettings settings(kKey);
  settings.SetGen_DoNotCloseOnCompletion(false);
  settings.SetGen_Eject(false);
  settings.SetGen_VerifyMedia(false);
  settings.SetFs_IncludeJoliet(true);
  ASSERT_TRUE(settings.Save());

  const fs::path drive = fenwix::test::MakeTempDir("drive") / "rec";
  vrec::CreateVirtualDrive(drive.string(), "dvdrw");
  vrec::InsertMedium(drive.string(), "dvd+r");
  setenv("FENWIX_VIRTUAL_DRIVES", drive.c_str(), 1);
  fenwix::platform::DriveLetterTable table;
  const auto entry = table.FindByPath(drive.string());
  ASSERT_TRUE(entry);
  const char letter = entry->letter;

  const fs::path one = fenwix::test::MakeTempDir("one") / "first";
  fenwix::test::WriteFile(one / "one.txt", "first session");
  const auto first = RunTarvex(SaveList(one, MDP_WriteButDontClose, letter), letter);
  ASSERT_EQ(first.code, 0) << first.out;
  ASSERT_EQ(vrec::ReadDriveState(drive.string()).ReportedDiscStatus(), 1);

  // The disc now holds a session: the data project is switched to a multisession one.
  const fs::path two = fenwix::test::MakeTempDir("two") / "second";
  fenwix::test::WriteFile(two / "two.txt", "second session");
  const auto second = RunTarvex(SaveList(two, MDP_WriteButDontClose, letter), letter);
  ASSERT_EQ(second.code, 0) << second.out;
  const vrec::MediumState state = vrec::ReadDriveState(drive.string());
  EXPECT_EQ(state.ReportedDiscStatus(), 1) << vrec::DescribeVirtualDrive(drive.string());
  EXPECT_EQ(state.sessionsClosed, 2);

  // The new session holds both projects' folders.
  int64_t start = -1;
  for (const vrec::TrackState& t : state.tracks)
    if (t.session == 2 && start < 0) start = t.start;
  ASSERT_GT(start, 0);
  const fs::path image = fenwix::test::MakeTempDir("disc") / "disc.iso";
  vrec::ExportMedium(drive.string(), image.string(), false);
  const fs::path out = fenwix::test::MakeTempDir("x");
  const auto x =
      fenwix::test::RunTool({"xorriso", "-abort_on", "FAILURE", "-indev", image.string(), "-load", "sbsector",
                             std::to_string(start), "-osirrox", "on", "-extract", "/", out.string()});
  ASSERT_EQ(x.code, 0) << x.err;
  EXPECT_EQ(fenwix::test::ReadFile(out / "first" / "one.txt"), "first session");
  EXPECT_EQ(fenwix::test::ReadFile(out / "second" / "two.txt"), "second session");
}

}  // namespace
