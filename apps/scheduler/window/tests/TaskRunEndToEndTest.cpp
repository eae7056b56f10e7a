// A task run started as its work item starts it (no window, offscreen): the Scheduler
// hands the task to the real Tarvex, which writes it to a blank DVD+R in a virtual
// recorder; 7-Zip reads the disc back. A multisession task's second run adds a
// session; a run whose writer is busy or missing ends non-zero with a log line, and
// one that wrote nothing is not counted as a backup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <regex>
#include <set>

#include "apps/engine/core/EngineUses.h"
#include "apps/manager/project/HandOffList.h"
#include "apps/scheduler/core/SchedulerSettings.h"
#include "apps/scheduler/core/TaskFolder.h"
#include "apps/scheduler/core/TaskRun.h"
#include "apps/scheduler/window/SchedulerLog.h"
#include "platform/drives/DriveLetterTable.h"
#include "platform/ipc/SharedUse.h"
#include "platform/registry/Registry.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;

namespace {

struct EndToEnd : ::testing::Test {
  fs::path src = fenwix::test::MakeTempDir("src") / "Holiday";
  std::string drive = (fenwix::test::MakeTempDir("drives") / "writer").string();
  char letter = 0;

  void SetUp() override {
    fenwix::test::WriteFile(src / "readme.txt", "a disc written by a backup task\n");
    fenwix::test::WriteFile(src / "pics/one.jpg", std::string(70000, '\x5a'));
    vrec::CreateVirtualDrive(drive, "dvdrw");
    vrec::InsertMedium(drive, "dvd+r");
    setenv("FENWIX_VIRTUAL_DRIVES", drive.c_str(), 1);
    const auto entry = fenwix::platform::DriveLetterTable().FindByPath(drive);
    ASSERT_TRUE(entry);
    letter = entry->letter;
    // Tarvex is found where the suite is installed.
    fenwix::platform::Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
    reg.WriteString(QStringLiteral("Fenwix"), QFileInfo(QStringLiteral(FENWIX_TARVEX)).absolutePath());
  }
  void TearDown() override { unsetenv("FENWIX_VIRTUAL_DRIVES"); }

  fs::path Task(const std::string& name, const std::string& destination) {
    fs::path file = fs::path(GetTasksFolder().toStdString()) / (name + ".bst");
    fenwix::test::WriteFile(file, "[Data]\nTaskId=0B7B4E7D0E1A2F3\nN=1\nItem0=" + src.string() + "\n" + destination);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    return file;
  }
  // As the work item's unit starts it.
  fenwix::test::ToolResult RunTask(const fs::path& task) {
    return fenwix::test::RunTool({FENWIX_SCHEDULER, "/runtask", task.string()},
                                 fenwix::test::ToolOptions().Env("QT_QPA_PLATFORM", "offscreen").MergeErr());
  }
  // Tarvex has read its list (and removed it) and gone.
  bool WaitForTarvex() {
    for (int i = 0; i < 2400; ++i) {
      const bool listLeft = !QDir(HandOffListFolder()).entryList({QStringLiteral("~fxc_fl-*")}, QDir::Files).isEmpty();
      if (!listLeft && !IsWritingProgramRunning()) return true;
      QThread::msleep(100);
    }
    return false;
  }
  std::string DiscListing() {
    const fs::path disc = fenwix::test::MakeTempDir("disc") / "disc.iso";
    vrec::ExportMedium(drive, disc.string(), false);
    const auto r = fenwix::test::RunTool({"7z", "l", "-slt", "-tiso", disc.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  // xorriso's file list of the session that starts where the last recorded track does.
  std::string LastSessionListing() {
    static const std::regex track("Track \\d+: session \\d+, start (\\d+), recorded [1-9]");
    const std::string text = vrec::DescribeVirtualDrive(drive);
    std::string start;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), track); it != std::sregex_iterator(); ++it)
      start = (*it)[1];
    const fs::path disc = fenwix::test::MakeTempDir("disc") / "disc.iso";
    vrec::ExportMedium(drive, disc.string(), false);
    const auto r = fenwix::test::RunTool({"xorriso", "-abort_on", "FATAL", "-load", "sbsector", start, "-indev",
                                          disc.string(), "-find", "/", "-type", "f"},
                                         fenwix::test::ToolOptions().MergeErr());
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
  }
  // Sessions holding a recorded track ("Track n: session s, start a, recorded k").
  int RecordedSessions() const {
    std::set<std::string> sessions;
    static const std::regex track("Track \\d+: (session \\d+), start \\d+, recorded [1-9]");
    const std::string text = vrec::DescribeVirtualDrive(drive);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), track); it != std::sregex_iterator(); ++it)
      sessions.insert((*it)[1]);
    return int(sessions.size());
  }
  static std::string Log() { return fenwix::test::ReadFile(SchedulerLogFileName().toStdString()); }
  static std::string TarvexLog() {
    const fs::path log = fs::path(SchedulerLogFileName().toStdString()).parent_path() / "Fenwix.log";
    return fs::exists(log) ? fenwix::test::ReadFile(log).substr(0, 6000) : std::string();
  }
};

}  // namespace

TEST_F(EndToEnd, ScheduledRunsWriteTheTaskAndAppendASession) {
  WritePrefixWithDate(true);
  const std::string dest =
      std::string("[Destination]\nWriter=") + letter + "\nSpeed=4x\nDiscLabel=BACKUP\nMultisession=1\n";
  const fs::path task = Task("Holiday backup", dest);
  auto r = RunTask(task);
  ASSERT_EQ(r.code, 0) << r.out << Log();
  ASSERT_TRUE(WaitForTarvex()) << TarvexLog();
  const std::string folder = QDate::currentDate().toString(QStringLiteral("yyyyMMdd_")).toStdString() + "Holiday";
  std::string listing = DiscListing();
  EXPECT_NE(listing.find("Path = " + folder + "/pics/one.jpg\n"), std::string::npos) << listing << TarvexLog();
  EXPECT_NE(listing.find("Path = " + folder + "/readme.txt\n"), std::string::npos) << listing;
  EXPECT_EQ(RecordedSessions(), 1) << vrec::DescribeVirtualDrive(drive);
  EXPECT_NE(fenwix::test::ReadFile(task).find("Nb=1"), std::string::npos);

  // Tarvex ejects the disc it wrote; the user puts it back for the next backup.
  vrec::LoadTray(drive);
  fenwix::test::WriteFile(src / "later.txt", "added before the second backup\n");
  // The second run dates its folder when it starts, which may be a day after the first.
  const auto datedFolder = [] {
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd_")).toStdString() + "Holiday";
  };
  const std::string before = datedFolder();
  r = RunTask(task);
  ASSERT_EQ(r.code, 0) << r.out << Log();
  ASSERT_TRUE(WaitForTarvex()) << TarvexLog();
  const std::string after = datedFolder();
  EXPECT_EQ(RecordedSessions(), 2) << vrec::DescribeVirtualDrive(drive) << TarvexLog();
  // The newest session's tree, which holds the earlier one's files too.
  listing = LastSessionListing();
  for (const char* file : {"/later.txt", "/readme.txt", "/pics/one.jpg"})
    EXPECT_TRUE(listing.find("'/" + before + file + "'") != std::string::npos ||
                listing.find("'/" + after + file + "'") != std::string::npos)
        << file << "\n"
        << listing;
  EXPECT_NE(listing.find("'/" + folder + "/readme.txt'"), std::string::npos) << listing;
  EXPECT_NE(fenwix::test::ReadFile(task).find("Nb=2"), std::string::npos);
}

TEST_F(EndToEnd, BusyOrMissingWriterEndsNonZeroWithALogLine) {
  const std::string dest = std::string("[Destination]\nWriter=") + letter + "\nSpeed=4x\n";
  {
    // Another writing program is under way.
    const auto engine = fenwix::platform::SharedUse::Join(kEngineWritingUse, 0);
    ASSERT_NE(engine, nullptr);
    const auto r = RunTask(Task("busy", dest));
    EXPECT_NE(r.code, 0);
    EXPECT_NE(Log().find("FenwixDVD is already running"), std::string::npos) << Log();
  }
  {
    // A finished Tarvex window left open keeps only the shared files, and blocks nothing.
    const auto finished = fenwix::platform::SharedUse::Join(kEngineSharedFilesUse, 0);
    ASSERT_NE(finished, nullptr);
    const auto r = RunTask(Task("beside a finished window", dest));
    EXPECT_EQ(r.code, 0) << r.out << Log() << TarvexLog();
    EXPECT_EQ(RecordedSessions(), 1);
    vrec::EjectTray(drive);
    vrec::InsertMedium(drive, "dvd+r");
  }
  auto r = RunTask(Task("missing", "[Destination]\nWriter=Q\n"));
  EXPECT_NE(r.code, 0);
  EXPECT_NE(Log().find("Writing device Q is not available."), std::string::npos) << Log();
  r = RunTask(Task("hostile", std::string("[Destination]\nWriter=") + letter + "\nSpeed=16x /datafl=/etc/passwd\n"));
  EXPECT_NE(r.code, 0);
  EXPECT_NE(Log().find("is not one of the writer's speeds"), std::string::npos) << Log();
  r = RunTask(fs::path(GetTasksFolder().toStdString()) / "none.bst");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(Log().find("Task file not found"), std::string::npos) << Log();
  EXPECT_TRUE(QDir(HandOffListFolder()).entryList({QStringLiteral("~fxc_fl-*")}, QDir::Files).isEmpty())
      << "no refused run leaves a list";
  EXPECT_EQ(RecordedSessions(), 0) << "the refused runs wrote nothing";
}

TEST_F(EndToEnd, ARunThatWroteNothingIsNotABackup) {
  const std::string empty = (fenwix::test::MakeTempDir("drives") / "empty").string();
  vrec::CreateVirtualDrive(empty, "dvdrw");
  setenv("FENWIX_VIRTUAL_DRIVES", empty.c_str(), 1);
  const auto entry = fenwix::platform::DriveLetterTable().FindByPath(empty);
  ASSERT_TRUE(entry);
  const fs::path task = Task("no disc", std::string("[Destination]\nWriter=") + entry->letter + "\n[Stats]\nNb=3\n");
  const auto r = RunTask(task);
  EXPECT_EQ(r.code, 2) << "Tarvex's own code" << r.out;
  EXPECT_NE(fenwix::test::ReadFile(task).find("Nb=3"), std::string::npos) << "no backup was counted";
  EXPECT_NE(Log().find("The backup was not written: Tarvex: No media in the selected writer"), std::string::npos)
      << Log();
}
