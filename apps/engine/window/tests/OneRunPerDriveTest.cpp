// Two runs on one virtual drive: while Tarvex writes, the tray cannot be opened, and a
// second run is refused as busy before it sends the drive a single command, also when
// it is a run of another user or with another runtime folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apps/engine/core/tests/StepRun.h"
#include "drive/scsi/SptiDevice.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/registry/Registry.h"
#include "platform/vrec/DriveModel.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualDrive.h"
#include "platform/vrec/VirtualRecorder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;
using fenwix::test::Recorder;

// Tarvex without a screen, answering from the file; its exit code is the run's.
FENWIX_CHILD_ROLE(tarvex) {
  const auto run = fenwix::test::RunTool({FENWIX_TARVEX, "-answers=" + args.at(0)},
                                         fenwix::test::ToolOptions().Env("QT_QPA_PLATFORM", "offscreen"));
  return run.code;
}

// Tarvex as a run that shares nothing with the test's runs but the drive: a home, a
// runtime folder and a temporary folder of its own under root (args: answers, root,
// drive folder). Its output goes to root/out.txt.
fenwix::test::ToolResult RunTarvexAlone(const std::string& answers, const fs::path& root, const std::string& drive) {
  fs::create_directories(root / "tmp");
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  const auto options = fenwix::test::ToolOptions()
                           .Env("QT_QPA_PLATFORM", "offscreen")
                           .Env("FENWIX_HOME", (root / "home").string())
                           .Env("FENWIX_MACHINE", (root / "machine").string())
                           .Env("XDG_CONFIG_HOME", (root / "home/.config").string())
                           .Env("XDG_DATA_HOME", (root / "home/.local/share").string())
                           .Env("XDG_CACHE_HOME", (root / "home/.cache").string())
                           .Env("XDG_RUNTIME_DIR", (root / "run").string())
                           .Env("TMPDIR", (root / "tmp").string())
                           .Env("FENWIX_VIRTUAL_DRIVES", drive)
                           .MergeErr();
  return fenwix::test::RunTool({FENWIX_TARVEX, "-answers=" + answers}, options);
}

FENWIX_CHILD_ROLE(tarvex_alone) {
  const auto run = RunTarvexAlone(args.at(0), args.at(1), args.at(2));
  fenwix::test::WriteFile(fs::path(args.at(1)) / "out.txt", run.out);
  return run.code;
}

// The recorder known to the drive-letter table, as a user adds one: its letter names
// the same drive, and the same claim, in every process.
char RegisterRecorder(const std::string& folder) {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  reg.OpenKey(QStringLiteral("\\Software\\Qel\\Fenwix\\VirtualDrives"), true);
  reg.WriteString(QStringLiteral("busy"), QString::fromStdString(folder));
  fenwix::platform::DriveLetterTable table;
  table.Rescan();
  const auto entry = table.FindByPath(folder);
  return entry ? entry->letter : 0;
}

bool WaitFor(const std::function<bool()>& done) {
  // Real time: the recorder's clock in this process is a virtual one.
  for (int i = 0; i < 1200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(OneRunPerDrive, ASecondRunIsRefusedWithoutTouchingTheDrive) {
  Recorder rec("dvd+r");
  const vrec::DriveFiles files{rec.Folder()};
  vrec::DriveModel model = vrec::LoadDriveModel(files.Model());
  model.keepsWriteSpeed = true;  // writes take the time the speed gives them
  vrec::SaveDriveModel(model, files.Model());
  const char letter = RegisterRecorder(rec.Folder());
  ASSERT_NE(letter, 0);
  {
    // A run without a screen that ends closes its window, and leaves the disc in.
    TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
    settings.SetGen_DoNotCloseOnCompletion(false);
    settings.SetWe_AnotherCopy(false);
    settings.SetGen_Eject(false);
    ASSERT_TRUE(settings.Save());
  }

  const fs::path work = fenwix::test::MakeTempDir("busy");
  fenwix::test::WriteFile(work / "Data" / "big.bin", std::string(16 << 20, 'b'));
  fenwix::test::WriteFile(work / "first.txt", "Folder=" + (work / "Data").string() + "\nWriter=" +
                                                  std::string(1, letter) + "\nSpeed=2.4x\nVolumeName=FIRST\n");
  auto first = fenwix::test::StartChild("tarvex", {(work / "first.txt").string()});
  ASSERT_TRUE(WaitFor([&] {
    const vrec::MediumState s = rec.State();
    return s.locked && !s.tracks.empty();
  })) << "the first run never started writing";

  // The recorder refuses to open a tray that a writing program locks.
  const auto eject = fenwix::test::RunTool({VIRTUAL_RECORDER_TOOL, "eject", rec.Folder()});
  EXPECT_EQ(eject.code, 1);
  EXPECT_NE(eject.err.find("locked"), std::string::npos) << eject.err;
  EXPECT_FALSE(rec.State().trayOpen);

  // The second run, in this process, through the same letter.
  TSptiDevice drive(nullptr, letter, 0);
  rec.ClearLog();
  {
    StartedLog log;
    TAnswerWindow window;
    QueuePoster poster;
    StepRun second(window, poster, {}, &drive);
    window.Answers().Set(QStringLiteral("Folder"), QString::fromStdString((work / "Data").string()));
    window.Answers().Set(QStringLiteral("Writer"), QStringLiteral("R"));
    ASSERT_TRUE(second.Load());
    EXPECT_FALSE(second.ChooseDestination());
    EXPECT_TRUE(log.Has("The selected device is busy. Choose another device or retry at a later time.")) << log.All();
    EXPECT_EQ(window.StepCaption(), "The selected device is busy. Choose another device or retry at a later time.");
  }
  EXPECT_TRUE(rec.Sent().empty()) << "the second run sent " << rec.Sent().size() << " commands";

  EXPECT_EQ(first.Wait(), 0);
  const vrec::MediumState after = rec.State();
  EXPECT_FALSE(after.locked);
  EXPECT_FALSE(after.trayOpen);
  EXPECT_EQ(after.discStatus, 2);  // written and closed
}

TEST(OneRunPerDrive, ARunWithItsOwnHomeAndRuntimeFolderIsRefusedToo) {
  const fs::path work = fenwix::test::MakeTempDir("alone");
  const std::string drive = (work / "drive").string();
  vrec::CreateVirtualDrive(drive, "dvdrw");
  vrec::InsertMedium(drive, "dvd+r");
  const vrec::DriveFiles files{drive};
  vrec::DriveModel model = vrec::LoadDriveModel(files.Model());
  model.keepsWriteSpeed = true;  // the first run is still writing when the second starts
  vrec::SaveDriveModel(model, files.Model());
  std::string data(16 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7919) >> 11);
  fenwix::test::WriteFile(work / "Data" / "big.bin", data);
  const std::string answers = (work / "answers.txt").string();
  fenwix::test::WriteFile(answers,
                          "Folder=" + (work / "Data").string() + "\nSpeed=2.4x\nVolumeName=FIRST\nEraseMedia=No\n");

  auto first = fenwix::test::StartChild("tarvex_alone", {answers, (work / "one").string(), drive});
  ASSERT_TRUE(WaitFor([&] {
    const vrec::MediumState s = vrec::ReadDriveState(drive);
    return s.locked && !s.tracks.empty();
  })) << "the first run never started writing";

  const auto second = RunTarvexAlone(answers, work / "two", drive);
  EXPECT_NE(second.code, 0);
  EXPECT_NE(second.out.find("The selected device is busy."), std::string::npos) << second.out;
  EXPECT_TRUE(vrec::ReadDriveState(drive).locked) << "the second run unlocked the first run's tray";

  EXPECT_EQ(first.Wait(), 0) << fenwix::test::ReadFile(work / "one" / "out.txt");
  const std::string image = (work / "disc.iso").string();
  ASSERT_GT(vrec::ExportMedium(drive, image, false), 0);
  const auto extract = fenwix::test::RunTool({"7z", "x", "-tiso", "-o" + (work / "back").string(), image});
  ASSERT_EQ(extract.code, 0) << extract.out << extract.err;
  EXPECT_TRUE(fenwix::test::ReadFile(work / "back" / "Data" / "big.bin") == data)
      << "the disc does not read back whole";
}

}  // namespace
