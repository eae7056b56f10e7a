// Tarvex without a screen, stopped from outside part way through a write: a termination
// signal ends the run as Cancel does, and a recorder whose folder vanished fails it.
// Each run ends by itself with a non-zero exit and a log line naming what happened,
// leaves no crash log, cache or locked tray behind, and changes nothing in its source.
#include <gtest/gtest.h>

#include <signal.h>

#include <QString>
#include <filesystem>
#include <map>
#include <string>

#include "foundation/log/MainLogLocation.h"
#include "platform/registry/Registry.h"
#include "platform/vrec/FaultRules.h"
#include "platform/vrec/MediumState.h"
#include "platform/vrec/StateFiles.h"
#include "platform/vrec/VirtualRecorder.h"
#include "tests/support/RegisteredRecorder.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
namespace vrec = fenwix::platform::vrec;

constexpr int kRunBoundMs = 120000;

int64_t SectorsWritten(const std::string& folder) {
  int64_t n = 0;
  for (const vrec::TrackState& t : vrec::ReadDriveState(folder).tracks) n += t.written;
  return n;
}

// Every file below the folder with its bytes and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[e.path().string()] = (e.is_regular_file() ? fenwix::test::ReadFile(e.path()) : std::string()) + "@" +
                               std::to_string(e.last_write_time().time_since_epoch().count());
  return files;
}

// What a run may not leave anywhere in this test's folders.
std::vector<std::string> LeftBehind() {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(fenwix::test::ScratchDir())) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".cache" || name.find("Kestory_Crash_PID") != std::string::npos)
      found.push_back(e.path().string());
  }
  return found;
}

QString NewestSession() {
  const fs::path log = MainLogFileName().toStdString();
  const QString text = QString::fromUtf8(fs::exists(log) ? fenwix::test::ReadFile(log) : std::string());
  const qsizetype end = text.indexOf(QStringLiteral("\r\n \r\n"));
  return end < 0 ? text : text.left(end);
}

int CompletionStatus() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  return reg.ReadInteger(QStringLiteral("CompletionStatus"));
}

struct StopCase {
  const char* name;
  const char* model;
  const char* medium;
  int signal;           // 0: the recorder's folder is removed instead
  const char* logLine;  // the newest session of the main log holds it
};

TEST(HeadlessInterrupt, ARunStoppedHalfwayEndsByItself) {
  const StopCase cases[] = {
      {"SIGINT on a CD-R", "cdrw", "cd-r", SIGINT, "Process interrupted by SIGINT"},
      {"SIGHUP on a BD-R", "bd", "bd-r", SIGHUP, "Process interrupted by SIGHUP"},
      {"recorder folder removed", "dvdrw", "dvd+r", 0, "02 3a 00 [NOT READY, no Media inserted]"},
  };
  const fs::path source = fenwix::test::MakeTempDir("source");
  std::string big(6 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131 + 7) & 0xFF);
  fenwix::test::WriteFile(source / "data" / "big.bin", big);
  fenwix::test::WriteFile(source / "readme.txt", "Fenwix test disc\n");
  const auto before = Snapshot(source);
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    fenwix::test::RegisteredRecorder rec(std::string("stop") + std::to_string(&c - cases), c.model, c.medium);
    ASSERT_NE(rec.letter, 0);
    vrec::FaultRule slow;
    slow.action = vrec::FaultAction::SlowBuffer;
    slow.rateKBs = 1500;  // a write of some seconds
    vrec::SaveFaultRules({slow}, vrec::DriveFiles{rec.folder}.Faults());
    const fs::path answers = fenwix::test::MakeTempDir("answers") / "answers.txt";
    fenwix::test::WriteFile(answers, "Folder=" + source.string() + "\nWriter=" + std::string(1, rec.letter) +
                                         "\nVolumeName=FENWIX_STOP\nEraseMedia=No\n");
    bool stopped = false;
    const auto run = fenwix::test::RunToolStoppedWhen(
        {FENWIX_TARVEX, "-answers=" + answers.string()},
        fenwix::test::ToolOptions().Env("QT_QPA_PLATFORM", "offscreen").MergeErr().TimeoutMs(kRunBoundMs),
        // Well before the end, so that a busy machine still stops the data phase itself.
        [&] { return SectorsWritten(rec.folder) > 500; },
        [&](int pid) {
          if (c.signal != 0)
            ::kill(pid, c.signal);
          else
            fs::remove_all(rec.folder);
        },
        stopped);
    rec.Remove();
    ASSERT_TRUE(stopped) << run.out;
    ASSERT_TRUE(run.finished) << run.out;
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_EQ(CompletionStatus(), 2);
    const QString session = NewestSession();
    EXPECT_TRUE(session.contains(QStringLiteral("Log session stop"))) << session.toStdString();
    EXPECT_TRUE(session.contains(QString::fromLatin1(c.logLine))) << session.toStdString();
    EXPECT_FALSE(session.contains(QStringLiteral("Write completed"))) << session.toStdString();
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
    if (c.signal != 0) {
      const vrec::MediumState disc = vrec::ReadDriveState(rec.folder);
      EXPECT_FALSE(disc.locked);
      EXPECT_GT(SectorsWritten(rec.folder), 0);
    }
  }
  EXPECT_EQ(Snapshot(source), before);
}

}  // namespace
