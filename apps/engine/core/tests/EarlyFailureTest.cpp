// A write that fails in its first blocks: the advice about the medium's brand only
// where the medium can be the cause, and the record counts the blocks really written.
#include <gtest/gtest.h>

#include <cerrno>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "platform/vrec/FaultRules.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
namespace vrec = fenwix::platform::vrec;

// Every WRITE(10) of the block that holds sector 40 (the third block of 16).
vrec::FaultRule AtThirdBlock(vrec::FaultAction action, const char* sense = "00/00/00") {
  vrec::FaultRule r = fenwix::test::SenseFault(0x2A, sense, 1, 0);
  r.lba = 40;
  r.action = action;
  return r;
}

TEST(EarlyFailure, TheMediumIsBlamedOnlyWhereItCanBeTheCause) {
  vrec::FaultRule gone = AtThirdBlock(vrec::FaultAction::Transport);
  gone.error = ENODEV;
  struct Case {
    const char* name;
    vrec::FaultRule fault;
    bool brandAdvice;
  };
  const Case cases[] = {
      {"medium error", AtThirdBlock(vrec::FaultAction::Sense, "03/0C/00"), true},
      {"drive gone (ENODEV)", gone, false},
      {"medium removed", AtThirdBlock(vrec::FaultAction::RemoveMedium), false},
      {"unit attention", AtThirdBlock(vrec::FaultAction::Sense, "06/28/00"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartedLog log;
    Recorder rec("dvd+r");
    rec.Faults({c.fault});
    const fs::path folder = fenwix::test::MakeTempDir("early");
    fenwix::test::WriteFile(folder / "data.bin", std::string(400000, 'd'));
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, folder, Fs::IsoJoliet, false);
    RunToEnd(rec, run, w);
    EXPECT_TRUE(w.FailedLook()) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.Success, 0);
    EXPECT_TRUE(log.Has(QStringLiteral("Write has failed at the very beginning of the burning process."))) << log.All();
    EXPECT_EQ(log.Has(QStringLiteral("We suggest trying another brand of media.")), c.brandAdvice) << log.All();
    EXPECT_EQ(log.Has(QStringLiteral("Most of the time, this is caused by media compatibility.")), c.brandAdvice);
    // Blocks 0 and 16 were written; the one that failed at 32 was not.
    EXPECT_EQ(run.MediaStats().Msr.WrittenSize, 32);
  }
}

}  // namespace
