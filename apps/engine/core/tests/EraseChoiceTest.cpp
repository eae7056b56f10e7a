// Whole runs through the writer choice on the virtual recorder's rewritable discs: an
// appendable DVD-RW written as it is, erased, or refused as the answer says; a blank
// DVD-RW prepared only as far as the project needs; the erase shown while it runs.
#include <gtest/gtest.h>

#include <set>

#include "apps/engine/core/tests/StepRun.h"
#include "apps/engine/core/tests/WriteRunSupport.h"
#include "drive/scsi/SptiDevice.h"
#include "apps/manager/project/ProjectKinds.h"
#include "drive/mmc/SessionInfo.h"
#include "drive/write/WriteEngine.h"
#include "dvd/titleset/tests/DvdFixture.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;

// Two small files of their own per session.
fs::path SessionFolder(const std::string& name) {
  fs::path dir = fenwix::test::MakeTempDir(name);
  fenwix::test::WriteFile(dir / (name + ".txt"), "session " + name + "\n");
  fenwix::test::WriteFile(dir / "data" / (name + ".bin"), std::string(70000, char(name.size())));
  return dir;
}

// The answer-file window that keeps the phases it showed and the first progress of an erase.
struct ErasingWindow : Window {
  std::vector<TRunState> states;
  void ShowState(TRunState s) override {
    Window::ShowState(s);
    states.push_back(s);
  }
  bool Showed(TRunState s) const { return std::find(states.begin(), states.end(), s) != states.end(); }
};

// The files of the disc's last session as xorriso extracts them.
fs::path LastSession(Recorder& rec, const std::string& name) {
  rec.Drive().CloseTray(true, 5);
  rec.Drive().Ready(0);
  TSessionInfo toc(&rec.Drive());
  EXPECT_TRUE(toc.ReadPage()) << rec.Drive().GetSenseDetails();
  const fs::path disc = Export(rec, name + ".iso");
  fs::path out = fenwix::test::MakeTempDir(name + "x");
  const auto r =
      RunTool({"xorriso", "-abort_on", "FAILURE", "-indev", disc.string(), "-load", "sbsector",
               std::to_string(toc.LbaOfFirstTrackInLastSession()), "-osirrox", "on", "-extract", "/", out.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  return out;
}

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

// A blank DVD-RW: left sequential for a project that keeps it writable, so that it
// stays appendable, and formatted for restricted overwrite for one that closes it.
TEST(BlankDvdRw, PreparedAsTheProjectNeeds) {
  struct Case {
    bool keepOpen;
    const char* logLine;
    const char* sessionLine;
    int profileAfter;
    int discStatusAfter;
  };
  const Case cases[] = {
      {true, "DVD-RW kept in sequential recording, so that it takes further sessions",
       "Writing session #1 and keeping disc writable.", 0x14, int(TDiscStatus::Incomplete)},
      {false, "Formatting DVD-RW for restricted overwrite", "Writing session #1 and closing disc.", 0x13, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine);
    StartedLog log;
    Recorder rec("dvd-rw");
    ErasingWindow w;
    SchedulerPoster poster;
    ChosenRun run(w, poster, rec, PROJECT_KIND_DATA, SessionFolder("one"), c.keepOpen);
    RunToEnd(rec, run, w);
    ASSERT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
    EXPECT_TRUE(log.Has(QString::fromLatin1(c.logLine))) << log.All();
    EXPECT_TRUE(log.Has(QString::fromLatin1(c.sessionLine))) << log.All();
    // What the write found free is what the disc offers, never nothing.
    EXPECT_TRUE(log.HasStart(QStringLiteral("Available size on disc : ")));
    EXPECT_FALSE(log.HasStart(QStringLiteral("Available size on disc : 0 "))) << log.All();
    EXPECT_EQ(rec.State().profile, c.profileAfter);
    if (c.discStatusAfter >= 0) {
      EXPECT_EQ(DiscStatusOf(rec), c.discStatusAfter);
    }
    EXPECT_EQ(FilesIn(LastSession(rec, "blank")), (std::set<std::string>{"one.txt", "one.bin"}));
  }
}

// An appendable DVD-RW and the answer to "Do you want to blank it ?": No writes the next
// session behind the first, Yes erases it first, Cancel refuses the disc and says why.
TEST(AppendableDvdRw, EachAnswerEndsAsTheRecordSays) {
  struct Case {
    TAnswer answer;
    uint8_t success;  // 254: nothing written
    std::vector<const char*> logLines;
    std::set<std::string> lastSession;  // empty: nothing written
  };
  const Case cases[] = {
      {TAnswer::No,
       1,
       {"Media (DVD-RW Sequential) used as is: its data is kept", "Writing session #2 and keeping disc writable."},
       {"one.txt", "one.bin", "two.txt", "two.bin"}},
      {TAnswer::Yes,
       1,
       {"Erasing DVD-RW Sequential...", "Writing session #1 and keeping disc writable."},
       {"two.txt", "two.bin"}},
      {TAnswer::Cancel,
       254,
       {"Opening tray: user refused to use this media (DVD-RW Sequential)",
        "The writer R: named in the answer file was refused"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    StartedLog log;
    Recorder rec("dvd-rw");
    {
      ErasingWindow w;
      SchedulerPoster poster;
      ChosenRun first(w, poster, rec, PROJECT_KIND_DATA, SessionFolder("one"), true);
      RunToEnd(rec, first, w);
      ASSERT_EQ(first.MediaStats().Msr.Success, 1) << log.All();
    }
    rec.Drive().CloseTray(true, 5);
    rec.Drive().Ready(0);
    ErasingWindow w;
    SchedulerPoster poster;
    w.Answers().Set(TQuestion::BlankErasable, c.answer);
    w.Answers().Set(TQuestion::SwitchToMultisession, TAnswer::Yes);
    ChosenRun second(w, poster, rec, PROJECT_KIND_MULTISESSION, SessionFolder("two"), true);
    RunToEnd(rec, second, w);
    EXPECT_EQ(second.MediaStats().Msr.Success, c.success) << log.All();
    for (const char* line : c.logLines) EXPECT_TRUE(log.Has(QString::fromLatin1(line))) << line << "\n" << log.All();
    EXPECT_EQ(w.Asked(), (std::vector<TQuestion>{TQuestion::BlankErasable})) << log.All();
    // The erase runs as a phase of its own, without Cancel.
    EXPECT_EQ(w.Showed(TRunState::Formatting), c.answer == TAnswer::Yes);
    if (c.lastSession.empty()) {
      EXPECT_EQ(FilesIn(LastSession(rec, "kept")), (std::set<std::string>{"one.txt", "one.bin"}));
    } else {
      EXPECT_EQ(FilesIn(LastSession(rec, "appended")), c.lastSession);
    }
  }
}

}  // namespace

// A DVD+RW or BD-RE formatted by a write that failed at its first sector holds nothing to
// erase: "No" to erasing writes it as it is; once it holds data, "No" refuses it.
TEST(FormattedEmptyDisc, IsWrittenWithoutErasingWhileADiscWithDataIsRefused) {
  for (const char* medium : {"dvd+rw", "bd-re"}) {
    SCOPED_TRACE(medium);
    StartedLog log;
    Recorder rec(medium);
    {
      rec.Faults({fenwix::test::SenseFault(0x2A, "03/0C/00", 1, 0)});
      Window w;
      SchedulerPoster poster;
      ChosenRun failed(w, poster, rec, PROJECT_KIND_DATA, SessionFolder("failed"), false);
      RunToEnd(rec, failed, w);
      ASSERT_NE(failed.MediaStats().Msr.Success, 1) << log.All();
      rec.Faults({});
    }
    for (const char* session : {"one", "two"}) {
      rec.Drive().CloseTray(true, 5);
      rec.Drive().Ready(0);
      Window w;
      SchedulerPoster poster;
      w.Answers().Set(TQuestion::EraseMedia, TAnswer::No);
      ChosenRun run(w, poster, rec, PROJECT_KIND_DATA, SessionFolder(session), false);
      RunToEnd(rec, run, w);
      const bool first = std::string(session) == "one";
      EXPECT_EQ(run.MediaStats().Msr.Success == 1, first) << session << "\n" << log.All();
    }
    EXPECT_TRUE(log.Contains(QStringLiteral("holds no data: it is written without erasing"))) << log.All();
    EXPECT_TRUE(log.Contains(QStringLiteral("is erasable but user has disallowed its erasure"))) << log.All();
    EXPECT_EQ(FilesIn(LastSession(rec, "kept")), (std::set<std::string>{"one.txt", "one.bin"}));
  }
}

// A refused disc goes out only through a tray this run may open: a lock another program
// holds (it may be writing the disc) is not undone, so the tray stays shut; a lock of
// this run's own is undone and the disc comes out.
TEST(RefusedDisc, OnlyATrayThisRunLockedIsOpened) {
  Recorder rec("dvd+r");
  TSptiDevice other(nullptr, 'R', 0);
  ASSERT_TRUE(other.LockTray());
  TAnswerWindow window;
  QueuePoster poster;
  StepRun run(window, poster, {}, &rec.Drive());
  run.LookAtWriter('R');
  run.RefuseDisc(QStringLiteral("Please insert another writable media."));
  EXPECT_FALSE(rec.State().trayOpen);
  EXPECT_TRUE(rec.State().locked);

  ASSERT_TRUE(other.UnlockTray());
  ASSERT_TRUE(rec.Drive().LockTray());
  run.RefuseDisc(QStringLiteral("Please insert another writable media."));
  EXPECT_TRUE(rec.State().trayOpen);
  EXPECT_FALSE(rec.State().locked);
}
