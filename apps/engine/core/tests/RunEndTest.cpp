// How a finished run looks: a cancel reads as a cancel, and Retry without a disc asks
// for one and can be clicked again.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
namespace vrec = fenwix::platform::vrec;

TEST(RunEnd, ACancelIsShownAsCancelled) {
  StartedLog log;
  Recorder rec("dvd+r");
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, {}, Fs::IsoJoliet, false);
  ASSERT_TRUE(run.InitWriteEngine(&rec.Drive()));
  run.Buffer().SetSectorIndexMin(0);
  run.Buffer().SetSectorIndexMax(5000);
  run.CancelClick();
  run.BufferStopped(true);
  EXPECT_TRUE(w.FailedLook());
  EXPECT_EQ(w.StepCaption(), "Process cancelled");
  w.CloseWindow();
}

TEST(RunEnd, RetryWithAnOpenTrayAsksForADisc) {
  StartedLog log;
  Recorder rec("dvd+r");
  const fs::path sample = fenwix::test::MakeTempDir("retry");
  fenwix::test::WriteFile(sample / "readme.txt", "Fenwix test disc\n");
  Window w;
  SchedulerPoster poster;
  WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, sample, Fs::IsoJoliet, false);
  run.Settings().SetWe_AnotherCopy(true);
  run.Show();
  run.FirstActivation();
  ASSERT_TRUE(rec.Scheduler().WaitUntil([&] { return w.Outcome() && !run.Buffer().Buffering(); }));
  ASSERT_EQ(w.Retry(), "Another copy") << log.All();

  vrec::EjectTray(rec.Folder());
  run.RetryClick();
  EXPECT_TRUE(Finished(w.State()));
  EXPECT_EQ(w.StepCaption(), "Please insert a writable media.") << log.All();
  EXPECT_EQ(w.Retry(), "Retry") << "the user can click again once a disc is in";

  vrec::InsertMedium(rec.Folder(), "dvd+r");
  rec.Drive().Ready(0);
  run.RetryClick();
  ASSERT_TRUE(rec.Scheduler().WaitUntil([&] { return Finished(w.State()) && !run.Buffer().Buffering(); }));
  EXPECT_FALSE(w.FailedLook()) << log.All();
  w.CloseWindow();
}

}  // namespace
