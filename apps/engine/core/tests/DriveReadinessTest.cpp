// Whole runs through the writer choice on the virtual recorder: discs taken without a
// question and without misleading lines, and a drive that never becomes ready refused
// with its reason whatever the medium.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "platform/vrec/FaultRules.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;

fs::path SmallFolder() {
  fs::path dir = fenwix::test::MakeTempDir("ready");
  fenwix::test::WriteFile(dir / "a.txt", "ready\n");
  return dir;
}

// A new DVD-RAM holds nothing to erase; no run logs a medium type the drive leaves unknown,
// nor a bus it cannot name.
TEST(DriveReadiness, BlankMediaWrittenWithoutQuestionsOrEmptyLines) {
  for (const char* medium : {"dvd-ram", "dvd+r", "cd-r"}) {
    SCOPED_TRACE(medium);
    StartedLog log;
    Recorder rec(medium);
    Window w;
    SchedulerPoster poster;
    ChosenRun run(w, poster, rec, PROJECT_KIND_DATA, SmallFolder(), false);
    RunToEnd(rec, run, w);
    EXPECT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
    EXPECT_TRUE(w.Asked().empty());
    EXPECT_TRUE(log.HasStart(QStringLiteral("Detected media $00"))) << log.All();
    EXPECT_FALSE(log.Has(QStringLiteral("Unknown medium type"))) << log.All();
    EXPECT_FALSE(log.HasStart(QStringLiteral("Drive bus:"))) << log.All();
  }
}

// Every TEST UNIT READY answers "becoming ready" or "no medium": nothing is written, on a
// CD-R as on the others, and the refusal says why.
TEST(DriveReadiness, ADriveThatNeverBecomesReadyIsRefused) {
  for (const char* sense : {"02/04/01", "02/3A/00"}) {
    for (const char* medium : {"cd-r", "dvd+r"}) {
      SCOPED_TRACE(std::string(medium) + " " + sense);
      StartedLog log;
      Recorder rec(medium);
      rec.Faults({fenwix::test::SenseFault(0x00, sense, 1, 0)});
      rec.ClearLog();
      Window w;
      SchedulerPoster poster;
      ChosenRun run(w, poster, rec, PROJECT_KIND_DATA, SmallFolder(), false);
      w.Answers().Set(QStringLiteral("Writer"), QString());  // the dialog's own choice
      RunToEnd(rec, run, w);
      EXPECT_NE(run.MediaStats().Msr.Success, 1) << log.All();
      EXPECT_TRUE(rec.Sent(0x2A).empty()) << log.All();
      EXPECT_TRUE(log.HasStart(QStringLiteral("Opening tray: the drive is not ready ("))) << log.All();
      EXPECT_TRUE(log.Has(QStringLiteral("The writer [R] was refused (the answer file names none)"))) << log.All();
    }
  }
}

}  // namespace
