// A burn-ISO run writes the image as it is: its log names no volume name of its own,
// and the disc keeps the image's.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "tests/support/RunTool.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
using fenwix::test::RunTool;

TEST(BurnIsoVolumeName, TheImageKeepsItsNameAndNoneIsLogged) {
  StartedLog log;
  const fs::path work = fenwix::test::MakeTempDir("burniso");
  fenwix::test::WriteFile(work / "src" / "a.txt", std::string(5000, 'a'));
  const fs::path image = work / "given.iso";
  const auto made =
      RunTool({"genisoimage", "-quiet", "-V", "GIVEN_NAME", "-o", image.string(), (work / "src").string()});
  ASSERT_EQ(made.code, 0) << made.err;

  Recorder rec("dvd+r");
  Window w;
  SchedulerPoster poster;
  {
    WriteRun run(w, poster, &rec, PROJECT_KIND_BURNISO, {}, Fs::IsoJoliet, false);
    run.SetIsoFile(image);
    RunToEnd(rec, run, w);
    ASSERT_FALSE(w.FailedLook()) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.Success, 1) << log.All();
  }
  EXPECT_FALSE(log.Contains(QStringLiteral("Volume name"))) << log.All();
  const auto info = RunTool({"isoinfo", "-d", "-i", Export(rec, "disc.iso").string()});
  EXPECT_NE(info.out.find("Volume id: GIVEN_NAME"), std::string::npos) << info.out;
}

}  // namespace
