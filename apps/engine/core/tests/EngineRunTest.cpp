#include "apps/engine/core/EngineRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "apps/engine/buffer/tests/QueuePoster.h"
#include "apps/engine/core/EngineUses.h"
#include "apps/engine/core/tests/StepRun.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "apps/manager/project/FenwixProject.h"
#include "platform/ipc/NamedEvent.h"
#include "platform/ipc/SharedUse.h"
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::Registry;

const QString kKey = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");

// The answer-file window of a user who closes a window that shows a failed write.
struct FakeWindow : TAnswerWindow {
  void ShowOutcome(const TRunOutcome& outcome) override {
    TAnswerWindow::ShowOutcome(outcome);
    if (outcome.Failed) CloseWindow();
  }
  void SetFolder(const QString& folder) { Answers().Set(QStringLiteral("Folder"), folder); }
  void SetAbortAnswer(bool abort) { Answers().Set(TQuestion::AbortWrite, abort ? TAnswer::Yes : TAnswer::No); }
  long AbortQuestions() const { return std::count(Asked().begin(), Asked().end(), TQuestion::AbortWrite); }
};

enum class Outcome { Success, WriteFails, Throws, Cancelled };

// A run whose write is simulated: the buffer moves the range into nothing.
class TestRun : public TEngineRun {
 public:
  TestRun(TAnswerWindow& w, QueuePoster& p, const QStringList& args, Outcome outcome)
      : TEngineRun(w, p, TCmdLine(args), kKey), outcome_(outcome) {
    w.SetRun(*this);
  }
  std::atomic<bool> holdWriter{false};
  std::atomic<bool> writing{false};
  char writer = 'E';

 protected:
  bool ChooseDestination() override {
    FWriteDevice = writer;
    return true;
  }
  bool CheckProjectSize() override { return true; }
  bool ProcessProject() override {
    if (outcome_ == Outcome::Throws) throw std::runtime_error("Image file cannot be created: disk full");
    Buffer().SetSectorIndexMin(0);
    Buffer().SetSectorIndexMax(4000);
    Buffer().OnWriteSector = [this](TBuffer& b, uint8_t*, int32_t&, int32_t sector, bool& final) {
      writing = true;
      while (holdWriter && !b.Aborted()) std::this_thread::yield();
      if (outcome_ == Outcome::WriteFails && sector >= 2000) final = true;
    };
    return Buffer().Start(true);
  }
  void BufferStopped(bool aborted) override {
    SetSuccess(aborted ? 0 : 1);
    TEngineRun::BufferStopped(aborted);
  }

 private:
  Outcome outcome_;
};

// A folder of one file for the runs that load one.
QString SmallFolder() {
  const fs::path dir = fenwix::test::MakeTempDir("folder");
  fenwix::test::WriteFile(dir / "a.txt", "a");
  return QString::fromStdString(dir.string());
}

struct RegistryValues {
  std::optional<int> status;
  std::optional<QString> lastDevice;
};
RegistryValues ReadValues() {
  RegistryValues v;
  Registry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(kKey)) return v;
  if (reg.ValueExists("CompletionStatus")) v.status = reg.ReadInteger("CompletionStatus");
  if (reg.ValueExists("LastWriteDevice")) v.lastDevice = reg.ReadString("LastWriteDevice");
  return v;
}

// Follow-up commands that copy a marker file to a name with a blank, so the file
// appears only when the program got both of its arguments whole.
struct FollowUps {
  fs::path dir = fenwix::test::MakeTempDir("followup");
  fs::path source = dir / "marker";
  FollowUps() { fenwix::test::WriteFile(source, "x"); }
  QString Command(const char* name) const {
    return QStringLiteral("/bin/cp \"%1\" \"%2\"").arg(QString::fromStdString(source.string()), Target(name));
  }
  QString Target(const char* name) const { return QString::fromStdString((dir / name).string()) + " ran"; }
  // Waits (generously) for a started command's file.
  bool Ran(const char* name) const {
    for (int i = 0; i < 600; ++i) {
      if (QFile::exists(Target(name))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST(TEngineRunOutcome, StatusWriterAndFollowUpCommand) {
  const struct {
    const char* name;
    Outcome outcome;
    int status;
    bool success;
  } cases[] = {{"success", Outcome::Success, 0, true},
               {"write failure", Outcome::WriteFails, 2, false},
               {"exception", Outcome::Throws, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartedLog log;
    FollowUps follow;
    FakeWindow window;
    QueuePoster poster;
    {
      TestRun run(window, poster,
                  {"StartOnSuccess=" + follow.Command("success"), "StartOnFailure=" + follow.Command("failure"),
                   "MainCaption=Backup"},
                  c.outcome);
      EXPECT_EQ(ReadValues().status, -1);
      EXPECT_FALSE(ReadValues().lastDevice);
      run.Show();
      window.SetFolder(SmallFolder());
      run.FirstActivation();
      ASSERT_TRUE(poster.RunUntil([&] { return window.Closed(); }));
      EXPECT_EQ(ReadValues().status, c.status);
      EXPECT_EQ(ReadValues().lastDevice, "E");
      EXPECT_EQ(window.MainCaption(), c.outcome == Outcome::Throws ? "" : "Backup");
      run.Destroy();
    }
    EXPECT_EQ(follow.Ran(c.success ? "success" : "failure"), true);
    EXPECT_FALSE(QFile::exists(follow.Target(c.success ? "failure" : "success")));
    if (c.outcome == Outcome::Throws) {
      EXPECT_TRUE(log.Has("Image file cannot be created: disk full", LK_CRITICAL));
    }
  }
}

TEST(TEngineRunOutcome, NoListAndTheFolderDialogCancelled) {
  StartedLog log;
  FollowUps follow;
  FakeWindow window;
  QueuePoster poster;
  {
    TEngineRun run(window, poster, TCmdLine({"StartOnFailure=" + follow.Command("failure")}), kKey);
    window.SetRun(run);
    run.Show();
    run.FirstActivation();
    EXPECT_TRUE(window.Closed());
    EXPECT_TRUE(run.Cancelled());
    EXPECT_EQ(ReadValues().status, 2);
    EXPECT_FALSE(ReadValues().lastDevice);
    EXPECT_TRUE(log.Has("No filelist passed, switching to folder selection", LK_INFO));
    EXPECT_TRUE(log.Has("--- Memory information ---", LK_INFO));
    EXPECT_EQ(window.State(), TRunState::FinishedFailed);  // its button reads "Close"
    run.Destroy();
  }
  EXPECT_TRUE(follow.Ran("failure"));
}

TEST(TEngineRunClosing, CloseWhileWritingAsksAndWaitsForTheBuffer) {
  StartedLog log;
  FakeWindow window;
  QueuePoster poster;
  TestRun run(window, poster, {}, Outcome::Success);
  run.holdWriter = true;
  window.SetFolder(SmallFolder());
  run.FirstActivation();
  ASSERT_TRUE(poster.RunUntil([&] { return run.Buffer().Buffering(); }));  // the scan has ended
  while (!run.writing) std::this_thread::yield();
  EXPECT_EQ(run.Step(), WRS_WRITE);

  window.SetAbortAnswer(false);
  window.CloseWindow();  // No: the write goes on
  EXPECT_EQ(window.AbortQuestions(), 1);
  EXPECT_FALSE(window.Closed());
  EXPECT_TRUE(run.Buffer().Buffering());
  EXPECT_FALSE(run.Buffer().Aborted());

  window.SetAbortAnswer(true);
  window.CloseWindow();  // Yes: aborted, and the window stays until the buffer stopped
  EXPECT_EQ(window.AbortQuestions(), 2);
  EXPECT_FALSE(window.Closed());
  EXPECT_TRUE(run.Buffer().Aborted());
  ASSERT_TRUE(poster.RunUntil([&] { return window.Closed(); }));
  EXPECT_FALSE(run.Buffer().Buffering());
  EXPECT_EQ(run.CompletionStatus(), 2);
}

TEST(TEngineRunClosing, CancelWhileWritingAndOutsideIt) {
  QueuePoster poster;
  {
    StartedLog log;
    FakeWindow window;
    TestRun run(window, poster, {}, Outcome::Success);
    run.holdWriter = true;
    window.SetFolder(SmallFolder());
    run.FirstActivation();
    ASSERT_TRUE(poster.RunUntil([&] { return run.Buffer().Buffering(); }));  // the scan has ended
    while (!run.writing) std::this_thread::yield();
    window.SetAbortAnswer(true);
    run.CancelClick();
    EXPECT_TRUE(run.Cancelled());
    EXPECT_TRUE(log.Has("Process cancelled", LK_CRITICAL));
    ASSERT_TRUE(poster.RunUntil([&] { return window.Closed(); }));
  }
  StartedLog log;
  FakeWindow idle;
  TEngineRun run(idle, poster, TCmdLine(QStringList{}), kKey);
  idle.SetRun(run);
  run.CancelClick();
  EXPECT_EQ(log.Count("Process cancelled"), 0);
  run.CancelClick();
  EXPECT_EQ(log.Count("Process cancelled"), 1);
  EXPECT_FALSE(idle.Closed());

  // A failed write leaves the run finished and its window open: the button, now
  // "Close", closes it.
  TAnswerWindow open;
  TestRun failed(open, poster, {}, Outcome::WriteFails);
  open.Answers().Set(QStringLiteral("Folder"), SmallFolder());
  failed.FirstActivation();
  ASSERT_TRUE(poster.RunUntil([&] { return Finished(open.State()); }));
  EXPECT_EQ(open.State(), TRunState::FinishedFailed);
  EXPECT_FALSE(open.Closed());
  failed.CancelClick();
  EXPECT_TRUE(open.Closed());
}

// An engine whose clean-up of the MP3 temporary folder a test can call.
class Mp3Run : public TEngineRun {
 public:
  Mp3Run(FakeWindow& w, QueuePoster& p) : TEngineRun(w, p, TCmdLine(QStringList{}), kKey) { w.SetRun(*this); }
  void CleanUp() {
    FProject->SetProjectMode(PROJECT_KIND_AUDIOMP3);
    CleanMp3TempFolder();
  }
};

// An engine of another process: it uses the shared files until it is killed.
FENWIX_CHILD_ROLE(engine_using_shared_files) {
  auto use = fenwix::platform::SharedUse::Join(QStringLiteral("FENWIXCD_RUNNING"), 20000);
  auto held = fenwix::platform::NamedEvent::Open(QStringLiteral("engine_shared_held"));
  if (!use || !held) return 10;
  held->Set();
  for (;;) pause();
}

TEST(TEngineRunMutex, EveryEngineUsesTheSharedFilesUntilItGoes) {
  FakeWindow window;
  QueuePoster poster;
  const fs::path mp3 = fenwix::test::MakeTempDir("mp3");
  fenwix::test::WriteFile(mp3 / ".fenwix-temporary", "");
  fenwix::test::WriteFile(mp3 / "track01.mp3", "mp3");
  Mp3Run first(window, poster);
  first.Settings().SetWe_MP3TempFolder(QString::fromStdString(mp3.string()));
  EXPECT_TRUE(first.HoldsRunningMutex());
  {
    // A later engine counts too, and the answer follows it: it is not kept.
    FakeWindow other;
    TEngineRun second(other, poster, TCmdLine(QStringList{}), kKey);
    other.SetRun(second);
    EXPECT_TRUE(first.OtherInstanceRunning());
    EXPECT_TRUE(second.OtherInstanceRunning());
    first.CleanUp();
    EXPECT_TRUE(fs::exists(mp3 / "track01.mp3")) << "another engine still needs the files";
    second.Destroy();
    EXPECT_FALSE(first.OtherInstanceRunning());
  }
  {
    auto held = fenwix::platform::NamedEvent::Create(QStringLiteral("engine_shared_held"), true, false);
    auto child = fenwix::test::StartChild("engine_using_shared_files");
    ASSERT_EQ(held->Wait(20000), fenwix::platform::WaitResult::Signaled);
    EXPECT_TRUE(first.OtherInstanceRunning());
    first.CleanUp();
    EXPECT_TRUE(fs::exists(mp3 / "track01.mp3")) << "an engine of another process still needs the files";
    child.Kill();
  }
  EXPECT_FALSE(first.OtherInstanceRunning());
  first.CleanUp();
  EXPECT_FALSE(fs::exists(mp3));
  first.Destroy();
  EXPECT_TRUE(first.OtherInstanceRunning()) << "an engine that has gone cleans nothing";
  const auto probe = fenwix::platform::SharedUse::Join(QStringLiteral("FENWIXCD_RUNNING"), 0);
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->TryAlone());
}

class StateRun : public TEngineRun {
 public:
  StateRun(FakeWindow& w, QueuePoster& p) : TEngineRun(w, p, TCmdLine(QStringList{}), kKey) { w.SetRun(*this); }
  using TEngineRun::SetState;
};

TEST(TEngineRunMutex, AFinishedWindowLeftOpenIsNoRunUnderWay) {
  FakeWindow window;
  QueuePoster poster;
  StateRun run(window, poster);
  const auto underWay = [] {
    const auto probe = fenwix::platform::SharedUse::Join(kEngineWritingUse, 0);
    return !probe || !probe->TryAlone();
  };
  const struct {
    TRunState state;
    bool underWay;
  } steps[] = {{TRunState::Preparing, true}, {TRunState::Writing, true},   {TRunState::FinishedFailed, false},
               {TRunState::Preparing, true}, {TRunState::Verifying, true}, {TRunState::FinishedOk, false}};
  for (const auto& step : steps) {
    run.SetState(step.state);
    EXPECT_EQ(underWay(), step.underWay) << int(step.state);
    EXPECT_TRUE(run.HoldsRunningMutex()) << "Retry still needs the shared files";
  }
  run.SetState(TRunState::Writing);
  run.Destroy();
  EXPECT_FALSE(underWay());
}

TEST(TEngineRunWindow, PlacementAndDetailsSetting) {
  FakeWindow window;
  QueuePoster poster;
  TEngineRun run(window, poster, TCmdLine(QStringList{}), kKey);
  TWindowPlacement p = run.LoadWindowPlacement();
  EXPECT_EQ(p.LVTimeWidth, 140);
  EXPECT_FALSE(p.X);
  EXPECT_FALSE(p.Maximised);
  p.X = 10;
  p.Y = 20;
  p.Width = 500;
  p.Height = 400;
  p.LVTimeWidth = 99;
  p.Maximised = true;
  run.SaveWindowPlacement(p);
  const TWindowPlacement back = run.LoadWindowPlacement();
  EXPECT_EQ(back.X, 10);
  EXPECT_EQ(back.Height, 400);
  EXPECT_EQ(back.LVTimeWidth, 99);
  EXPECT_TRUE(back.Maximised);

  EXPECT_TRUE(run.SetDetailedView(true));
  EXPECT_FALSE(run.SetDetailedView(true));
  TFenwixSettings stored(kKey);
  EXPECT_TRUE(stored.Disp_ShowDetails());
}

}  // namespace
