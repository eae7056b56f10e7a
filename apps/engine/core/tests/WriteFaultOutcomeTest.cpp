// Faults of the recorder during the write and the finalisation, each in a whole run:
// no block is left as a hole behind a success, a time-out is logged as it happens and
// ends the run within its bound, and a finalisation that fails names its step and sense.
#include <gtest/gtest.h>

#include "apps/engine/core/tests/WriteRunSupport.h"
#include "apps/manager/project/ProjectKinds.h"
#include "drive/write/WriteEngine.h"
#include "platform/vrec/FaultRules.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace enginetest;
namespace vrec = fenwix::platform::vrec;

constexpr int64_t kMinuteMs = int64_t{60} * 1000;

vrec::FaultRule Transport(int error, int from, int to, int64_t lba) {
  vrec::FaultRule r = Rule(0x2A, "00/00/00", from, to, lba);
  r.action = vrec::FaultAction::Transport;
  r.error = error;
  return r;
}

vrec::FaultRule TimedOut(int from, int to, int64_t lba) {
  vrec::FaultRule r = Rule(0x2A, "00/00/00", from, to, lba);
  r.action = vrec::FaultAction::Timeout;
  return r;
}

// The operation's immediate command starts a drive operation of durationMs (< 0: one
// that never ends) whose progress the drive reports.
vrec::FaultRule LongOp(const char* operation, int64_t durationMs) {
  vrec::FaultRule r;
  r.action = vrec::FaultAction::LongOperation;
  r.operation = operation;
  r.durationMs = durationMs;
  r.sense.sksv = true;
  return r;
}

struct OutcomeCase {
  const char* name;
  const char* medium;
  std::vector<vrec::FaultRule> faults;
  uint8_t success;        // in the record
  const char* errorCode;  // in the record
  const char* logLine;    // a line the run logs
  int sendsOfBlock = -1;  // WRITE(10) commands sent for the block at sector 32
  bool closes = true;     // a CLOSE TRACK/SESSION is sent (BD-RE and DVD-RAM have none)
};

// Each row a run on the recorder; it ends by itself within 12 minutes of the recorder's
// clock (a drive busy without progress for 10 stops the finalisation), with the outcome
// the record and log say.
TEST(WriteFaultOutcome, EachFaultEndsAsTheRecordSays) {
  const vrec::FaultRule recover = Rule(0x2A, "03/0C/07", 1, 1, 40);
  const vrec::FaultRule refuseOnce = Rule(0x2A, "05/21/02", 1, 1, 40);
  const vrec::FaultRule refuseAlways = Rule(0x2A, "05/21/02", 1, 0, 40);
  const OutcomeCase cases[] = {
      // The refused block is written again: the disc reads back as written.
      {"bd-re: invalid address during recovery",
       "bd-re",
       {recover, refuseOnce},
       1,
       "",
       "Verification done: the disc reads back as written",
       3,
       false},
      {"dvd+rw: invalid address during recovery",
       "dvd+rw",
       {recover, refuseOnce},
       1,
       "",
       "Verification done: the disc reads back as written",
       3},
      {"dvd-ram: invalid address during recovery",
       "dvd-ram",
       {recover, refuseOnce},
       1,
       "",
       "Verification done: the disc reads back as written",
       3,
       false},
      // A block the drive keeps refusing fails the write.
      {"bd-re: refused on every rewrite",
       "bd-re",
       {recover, refuseAlways},
       0,
       "05 21 02",
       "Write error recovery failed at 32 (16)",
       4,
       false},
      {"dvd+rw: refused on every rewrite",
       "dvd+rw",
       {recover, refuseAlways},
       0,
       "05 21 02",
       "Write error recovery failed at 32 (16)",
       4,
       false},
      {"dvd-ram: refused on every rewrite",
       "dvd-ram",
       {recover, refuseAlways},
       0,
       "05 21 02",
       "Write error recovery failed at 32 (16)",
       4,
       false},
      // Good status from the transport for data that never left: a failure, not a hole.
      {"dvd-rw: transport done without the data",
       "dvd-rw",
       {Transport(0, 1, 0, 40)},
       0,
       "00 00 00",
       "Transport error: 0 of 32768 bytes sent",
       -1,
       false},
      {"dvd+r: WRITE timed out once",
       "dvd+r",
       {TimedOut(1, 1, 40)},
       1,
       "",
       "Write at 32 (16) - Transport error: the command timed out after 160 s",
       2},
      {"dvd+r: WRITE timed out twice",
       "dvd+r",
       {TimedOut(1, 0, 40)},
       0,
       "00 00 00",
       "Write error at 32 (16) - Transport error: the command timed out after 160 s",
       2,
       false},
      {"cd-r: close never ends", "cd-r", {LongOp("close", -1)}, 0, "02 04 07", "Finalization failed at \"Close"},
      {"dvd+r: close never ends", "dvd+r", {LongOp("close", -1)}, 0, "02 04 07", "Finalization failed at \"Close"},
      {"dvd-rw: close never ends", "dvd-rw", {LongOp("close", -1)}, 0, "02 04 07", "Finalization failed at \"Close"},
      {"bd-r: close never ends", "bd-r", {LongOp("close", -1)}, 0, "02 04 07", "Finalization failed at \"Close"},
      {"cd-r: flush never ends",
       "cd-r",
       {LongOp("sync", -1)},
       0,
       "02 04 08",
       "Finalization failed at \"Flush device cache\"",
       -1,
       false},
      {"dvd+r: flush never ends",
       "dvd+r",
       {LongOp("sync", -1)},
       0,
       "02 04 08",
       "Finalization failed at \"Flush device cache\"",
       -1,
       false},
      {"dvd-rw: flush never ends",
       "dvd-rw",
       {LongOp("sync", -1)},
       0,
       "02 04 08",
       "Finalization failed at \"Flush device cache\"",
       -1,
       false},
      {"bd-r: flush never ends",
       "bd-r",
       {LongOp("sync", -1)},
       0,
       "02 04 08",
       "Finalization failed at \"Flush device cache\"",
       -1,
       false},
      // A refused step lets the next one close the session; the record keeps the refusal's
      // sense, not that of a later command.
      {"dvd+r: close refused once",
       "dvd+r",
       {Rule(0x5B, "05/24/00", 1, 1)},
       0,
       "05 24 00",
       "Finalization failed at \"Close track\""},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartedLog log;
    Recorder rec(c.medium);
    FormatWhenNeeded(rec);
    rec.Faults(c.faults);
    rec.ClearLog();
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, SampleFolder("outcome", 5), Fs::IsoJoliet, false);
    const int64_t start = rec.Clock().NowMs();
    RunToEnd(rec, run, w);
    EXPECT_LT(rec.Clock().NowMs() - start, 12 * kMinuteMs);
    EXPECT_TRUE(log.Contains(QString::fromUtf8(c.logLine))) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.Success, c.success) << log.All();
    EXPECT_EQ(run.MediaStats().Msr.ErrorCode, c.errorCode);
    EXPECT_EQ(w.FailedLook(), c.success == 0);
    EXPECT_EQ(CompletionStatus(), c.success == 1 ? 0 : 2);
    EXPECT_EQ(log.Contains(QStringLiteral("Write completed")), c.success == 1) << log.All();
    const std::vector<uint8_t> record = LastStatsRecord();
    ASSERT_EQ(record.size(), media_stat_layout::kSize);
    EXPECT_EQ(record[media_stat_layout::kSuccess], c.success);
    EXPECT_EQ(!rec.Sent(0x5B).empty(), c.closes);
    if (c.sendsOfBlock >= 0) {
      int sends = 0;
      for (const auto& s : rec.Sent(0x2A)) sends += s.cdb[5] == 32 && s.cdb[4] == 0 ? 1 : 0;
      EXPECT_EQ(sends, c.sendsOfBlock);
    }
  }
}

// The drive refuses the last block as past the disc's end: the session it had no room
// for is left open, never closed as if the write had ended.
TEST(WriteFaultOutcome, NoRoomForTheLastBlockClosesNothing) {
  // Past the first 2 000 sectors, where a failure at the very end once closed the disc.
  const fs::path folder = fenwix::test::MakeTempDir("end");
  fenwix::test::WriteFile(folder / "big.bin", std::string(std::size_t{3000} * 2048, 'e'));
  for (const char* medium : {"cd-r", "dvd+r", "bd-r"}) {
    SCOPED_TRACE(medium);
    StartedLog log;
    Recorder rec(medium);
    Window w;
    SchedulerPoster poster;
    WriteRun run(w, poster, &rec, PROJECT_KIND_DATA, folder, Fs::IsoJoliet, false);
    bool armed = false;
    // Once the session is laid out, before its first WRITE: the progress bar is set up
    // then, whether or not a caption follows.
    const auto arm = [&] {
      if (armed || !run.WriteEngine() || run.WriteEngine()->LastSectorIndex <= 0) return;
      armed = true;
      rec.Faults({Rule(0x2A, "05/21/00", 1, 0, run.WriteEngine()->LastSectorIndex - 1)});
      rec.ClearLog();
    };
    w.onCaption = [&](const QString&) { arm(); };
    w.onProgress = [&](int64_t) { arm(); };
    RunToEnd(rec, run, w);
    ASSERT_TRUE(armed);
    EXPECT_TRUE(log.Contains(QStringLiteral("Write error at"))) << log.All();
    EXPECT_FALSE(log.Contains(QStringLiteral("Media may be playable"))) << log.All();
    EXPECT_TRUE(rec.Sent(0x5B).empty()) << log.All();
    EXPECT_EQ(rec.State().sessionsClosed, 0);
    EXPECT_EQ(run.MediaStats().Msr.Success, 0);
    EXPECT_EQ(run.MediaStats().Msr.ErrorCode, "05 21 00");
    EXPECT_TRUE(w.FailedLook());
  }
}

}  // namespace
