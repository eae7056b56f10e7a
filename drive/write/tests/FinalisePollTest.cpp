// How soon the finaliser sees each step end: the first poll comes right after the
// command and the gaps back off from 10 ms to a second, so that a disc whose closes are
// quick takes no fixed wait.
#include <gtest/gtest.h>

#include "drive/write/MediaFinalizer.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"

namespace {

using fenwix::test::Recorder;
namespace vrec = fenwix::platform::vrec;

struct TimedFinalisation {
  bool success = false;
  int64_t elapsedMs = 0;  // on the recorder's clock
};

TimedFinalisation FinaliseTimed(Recorder& rec, TWriteEngine& e) {
  bool done = false;
  TimedFinalisation out;
  e.OnFinalizeDone = [&](void*, bool s) {
    done = true;
    out.success = s;
  };
  const int64_t start = rec.Clock().NowMs();
  EXPECT_TRUE(e.Finalize());
  rec.Scheduler().WaitUntil([&] { return done; });
  out.elapsedMs = rec.Clock().NowMs() - start;
  return out;
}

// A BD-R closed in four steps (flush, track, session, disc) that the drive ends at once:
// only the flush's four good polls take time, 70 ms.
TEST(FinalisePoll, QuickStepsTakeNoFixedWait) {
  Recorder rec("bd-r");
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 32, 1, false));
  const TimedFinalisation f = FinaliseTimed(rec, e);
  EXPECT_TRUE(f.success) << e.Finalise().Report().join("\n").toStdString();
  EXPECT_EQ(e.Finalise().Divisor(), 4u);
  EXPECT_LT(f.elapsedMs, 150);
}

// A close the drive takes five seconds for ends within the last gap after it, and the
// drive is not polled more than the backing off needs.
TEST(FinalisePoll, ALongerCloseEndsWithinASecondOfTheDrive) {
  Recorder rec("dvd+r");
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 32, 2, false));
  vrec::FaultRule close;
  close.action = vrec::FaultAction::LongOperation;
  close.operation = "close";
  close.durationMs = 5000;
  close.sense.sksv = true;
  rec.Faults({close});
  rec.ClearLog();
  const TimedFinalisation f = FinaliseTimed(rec, e);
  EXPECT_TRUE(f.success) << e.Finalise().Report().join("\n").toStdString();
  // Two closes (track, disc) of five seconds each.
  EXPECT_GE(f.elapsedMs, 10000);
  EXPECT_LT(f.elapsedMs, 12500);
  EXPECT_LT(rec.Sent(0x51).size(), 30u);
}

}  // namespace
