// The long operations and the finaliser on the recorder and a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "drive/write/BlankMedia.h"
#include "drive/write/CloseTrack.h"
#include "drive/write/MediaFinalizer.h"
#include "drive/write/SynchronizeCache.h"
#include "drive/write/WriteEngine.h"
#include "drive/write/tests/WriteTestSupport.h"
#include "platform/registry/Registry.h"

namespace {

using fenwix::test::Recorder;
namespace vrec = fenwix::platform::vrec;

vrec::FaultRule LongOperation(const std::string& kind, int64_t durationMs, const std::string& sense = "02/04/07") {
  vrec::FaultRule r;
  r.action = vrec::FaultAction::LongOperation;
  r.operation = kind;
  r.durationMs = durationMs;
  r.sense = vrec::ParseSense(sense);
  r.sense.sksv = false;
  return r;
}

TEST(LongOps, CacheFlushEndsOnTheFourthGoodPoll) {
  Recorder rec("dvd+r");
  TSynchronizeCache sync(&rec.Drive());
  sync.Synchronous = true;
  std::vector<uint16_t> progress;
  sync.OnProgress = [&](void*, TDateTime, TDateTime, uint16_t p) { progress.push_back(p); };
  rec.ClearLog();
  ASSERT_TRUE(sync.StartSync());
  EXPECT_TRUE(sync.Success());
  EXPECT_EQ(sync.ErrorText(), "Flush device cache completed successfully");
  EXPECT_EQ(rec.Sent(0x51).size(), 4u);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 65535);
}

TEST(LongOps, CacheFlushWithoutMediumFailsAfterItsTimeOut) {
  Recorder rec("dvd+r");
  rec.Faults({fenwix::test::SenseFault(0x51, "02/3A/00", 1, 0)});
  TSynchronizeCache sync(&rec.Drive());
  sync.Synchronous = true;
  const int64_t start = rec.Clock().NowMs();
  ASSERT_TRUE(sync.StartSync());
  EXPECT_FALSE(sync.Success());
  EXPECT_GE(rec.Clock().NowMs() - start, 15000);
  EXPECT_LT(rec.Clock().NowMs() - start, 17000);
}

double StoredMinutes(const std::string& uid) {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly("Software\\Qel\\Flush device cache")) return -1;
  double days = 0;
  if (reg.ReadBinaryData(QString::fromStdString(uid), &days, sizeof days) != sizeof days) return -1;
  return days * 1440;
}

TEST(LongOps, LearnedDurationsOnlyGrow) {
  Recorder rec("dvd+r");
  TSynchronizeCache sync(&rec.Drive());
  sync.Synchronous = true;
  const std::string uid = sync.BuildUid();
  EXPECT_TRUE(uid.find("_DVD+R") != std::string::npos) << uid;
  EXPECT_EQ(uid.find(' '), std::string::npos);
  for (const auto& [minutes, stored] : {std::pair{10, 10}, {8, 10}, {12, 12}}) {
    rec.Faults({LongOperation("sync", int64_t(minutes) * 60000, "02/04/08")});
    ASSERT_TRUE(sync.StartSync());
    EXPECT_TRUE(sync.Success());
    EXPECT_NEAR(StoredMinutes(uid), stored, 0.1) << minutes;
  }
  // The next estimate is the stored one.
  rec.Faults({});
  ASSERT_TRUE(sync.StartSync());
  EXPECT_NEAR(StoredMinutes(uid), 12, 0.1);
}

TEST(LongOps, CloseThatNeverEndsFailsOnceStalled) {
  Recorder rec("dvd+r");
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 32, 5, false));
  rec.Faults({LongOperation("close", -1)});
  int done = 0;
  bool success = true;
  e.OnFinalizeDone = [&](void*, bool s) {
    ++done;
    success = s;
  };
  const int64_t start = rec.Clock().NowMs();
  ASSERT_TRUE(e.Finalize());
  rec.Scheduler().WaitUntil([&] { return done > 0; });
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(success);
  // No progress field and a learned duration of seconds: ten minutes.
  EXPECT_GE(rec.Clock().NowMs() - start, 600000);
  EXPECT_LT(rec.Clock().NowMs() - start, 700000);
  EXPECT_EQ(e.Finalise().Report().filter("Close track - Completed with warning").size(), 1)
      << e.Finalise().Report().join("\n").toStdString();
  EXPECT_EQ(e.Finalise().Report().filter("the drive reports no progress").size(), 1)
      << e.Finalise().Report().join("\n").toStdString();
}

vrec::FaultRule WithProgress(vrec::FaultRule rule) {
  rule.sense.sksv = true;
  return rule;
}

// A flush that never ends: with a progress field that stays put it fails ten minutes
// after its last advance; without one after three times its learned duration (here a
// 30-minute flush that advanced all along and was learned), never before ten minutes.
// What the user sees never goes back.
TEST(LongOps, StalledOperationsFailAndProgressNeverGoesBack) {
  // Each run on a drive of its own (a flush that never ends keeps its drive busy); the
  // learned durations are shared, as they are per drive model and medium.
  std::string error;
  auto run = [&error](const vrec::FaultRule& rule, bool& success) {
    Recorder rec("dvd+r");
    rec.Faults({rule});
    TSynchronizeCache sync(&rec.Drive());
    sync.Synchronous = true;
    std::vector<uint16_t> progress;
    sync.OnProgress = [&](void*, TDateTime, TDateTime, uint16_t p) { progress.push_back(p); };
    const int64_t start = rec.Clock().NowMs();
    EXPECT_TRUE(sync.StartSync());
    EXPECT_FALSE(sync.InProgress());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    success = sync.Success();
    error = sync.ErrorText();
    return rec.Clock().NowMs() - start;
  };
  bool success = true;
  const int64_t stuck = run(WithProgress(LongOperation("sync", -1, "02/04/08")), success);
  EXPECT_FALSE(success);
  EXPECT_GE(stuck, 600000);
  EXPECT_LT(stuck, 610000);
  EXPECT_EQ(error, "Flush device cache did not finish: the drive's progress has not advanced for 10 minutes");

  const int64_t slow = run(WithProgress(LongOperation("sync", int64_t{30} * 60000, "02/04/08")), success);
  EXPECT_TRUE(success) << error;
  EXPECT_GE(slow, 30 * 60000);

  const int64_t silent = run(LongOperation("sync", -1, "02/04/08"), success);
  EXPECT_FALSE(success);
  EXPECT_GE(silent, 90 * 60000);
  EXPECT_LT(silent, 91 * 60000);
  EXPECT_EQ(error, "Flush device cache did not finish within 90 minutes and the drive reports no progress");
}

// A flush the drive ends with a medium error fails then, not at its time-out.
TEST(LongOps, CacheFlushThatTheDriveFailsEndsAtOnce) {
  Recorder rec("dvd+r");
  vrec::FaultRule sync = LongOperation("sync", 2000, "02/04/08");
  sync.ending = "fail";
  rec.Faults({sync});
  TSynchronizeCache flush(&rec.Drive());
  flush.Synchronous = true;
  const int64_t start = rec.Clock().NowMs();
  ASSERT_TRUE(flush.StartSync());
  EXPECT_FALSE(flush.Success());
  EXPECT_EQ(flush.ErrorText(), "Code 03 0c 00 [Write error]");
  EXPECT_LT(rec.Clock().NowMs() - start, 5000);
}

// A close that the drive ends badly is a failed finalisation, and the disc stays as a
// real one would: not closed.
TEST(Finalizer, CloseEndingsAreReported) {
  for (const std::string ending : {"ok", "fail", "nomedium"}) {
    Recorder rec("dvd+r");
    TWriteEngine e(&rec.Drive());
    ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 32, 5, false));
    vrec::FaultRule close = LongOperation("close", 5000);
    close.ending = ending;
    rec.Faults({close});
    bool done = false, success = false;
    e.OnFinalizeDone = [&](void*, bool s) {
      done = true;
      success = s;
    };
    ASSERT_TRUE(e.Finalize());
    rec.Scheduler().WaitUntil([&] { return done; });
    const QStringList report = e.Finalise().Report();
    EXPECT_EQ(success, ending == "ok") << ending << "\n" << report.join("\n").toStdString();
    if (ending == "ok") {
      EXPECT_EQ(rec.State().discStatus, 2);
    }
    if (ending == "fail") {
      EXPECT_NE(rec.State().discStatus, 2);
      EXPECT_FALSE(report.filter("Close session error").isEmpty()) << report.join("\n").toStdString();
    }
    if (ending == "nomedium") {
      EXPECT_FALSE(report.filter("no Media").isEmpty()) << report.join("\n").toStdString();
    }
  }
}

TEST(LongOps, CloseFunctionsByProfile) {
  const struct {
    uint16_t profile;
    bool enforce;
    int function;  // -1: nothing sent
    int trackByte;
    bool result;
  } cases[] = {{9, false, 2, 0, true},    {19, false, 3, 0, true},  {27, false, 6, 0, true}, {27, true, 5, 0, true},
               {26, false, 3, 1, true},   {26, true, 2, 1, true},   {65, false, 6, 0, true}, {22, false, -1, 0, false},
               {67, false, -1, 0, false}, {83, false, -1, 0, false}};
  for (const auto& c : cases) {
    Recorder rec("dvd+r");
    TCloseDisc close(&rec.Drive());
    close.EnforceMinBurnRadius = c.enforce;
    rec.ClearLog();
    const bool started = close.StartCloseDisc(c.profile);
    const auto sent = rec.Sent(0x5B);
    if (c.function < 0) {
      EXPECT_FALSE(started) << c.profile;
      EXPECT_TRUE(sent.empty()) << c.profile;
      EXPECT_FALSE(close.InProgress());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.profile;
    EXPECT_EQ(sent[0].cdb[1], 0x01);
    EXPECT_EQ(sent[0].cdb[2], c.function) << c.profile;
    EXPECT_EQ(sent[0].cdb[5], c.trackByte) << c.profile;
  }
  // Overwritable media have no track or session to close: done without a command.
  for (uint16_t profile : {26, 42}) {
    Recorder rec("dvd+rw");
    TCloseTrack track(&rec.Drive());
    TCloseSession session(&rec.Drive());
    rec.ClearLog();
    EXPECT_TRUE(track.StartCloseTrack(profile));
    EXPECT_TRUE(track.Success());
    EXPECT_TRUE(session.StartCloseSession(profile));
    EXPECT_TRUE(session.Success());
    EXPECT_TRUE(rec.Sent(0x5B).empty());
  }
}

TEST(Finalizer, ChainsByProfile) {
  const struct {
    uint16_t profile;
    bool tao, ms;
    uint32_t divisor;
  } cases[] = {{9, true, false, 4},  {9, false, true, 2},   {10, true, false, 3},  {17, false, false, 1},
               {27, false, true, 3}, {67, false, false, 1}, {26, false, false, 2}, {65, true, true, 3}};
  for (const auto& c : cases) {
    Recorder rec("dvd+rw");
    TMediaFinalizer f(nullptr);
    f.SetDevice(&rec.Drive());
    f.SetMediaProfile(c.profile);
    f.SetTaoWritingMode(c.tao);
    f.SetMultisession(c.ms);
    int completed = 0;
    f.OnCompleted = [&](void*) { ++completed; };
    ASSERT_TRUE(f.StartFinalize());
    EXPECT_EQ(f.Divisor(), c.divisor) << c.profile;
    rec.Scheduler().WaitUntil([&] { return !f.InProgress(); });
    EXPECT_EQ(completed, 1) << c.profile;
  }
}

TEST(Finalizer, WithoutChainOrDriveReportsFalseAndNoCompletion) {
  Recorder rec("dvd+r");
  TMediaFinalizer f(&rec.Drive());
  int completed = 0, started = 0;
  f.OnCompleted = [&](void*) { ++completed; };
  f.OnStart = [&](void*) { ++started; };
  f.SetMediaProfile(22);
  EXPECT_FALSE(f.StartFinalize());
  EXPECT_FALSE(f.InProgress());
  EXPECT_FALSE(f.Success());
  EXPECT_EQ(completed, 0);

  TMediaFinalizer none(nullptr);
  none.OnStart = f.OnStart;
  none.OnCompleted = f.OnCompleted;
  started = 0;
  EXPECT_FALSE(none.StartFinalize());
  ASSERT_EQ(none.Report().size(), 1);
  EXPECT_TRUE(none.Report()[0].endsWith("]: No selected device"));
  EXPECT_EQ(started, 0);
  EXPECT_EQ(completed, 0);
}

TEST(Finalizer, RefusedCloseTrackWarnsAndTheChainGoesOn) {
  Recorder rec("dvd+r");
  TWriteEngine e(&rec.Drive());
  ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 32, 6, true));
  auto refuse = fenwix::test::SenseFault(0x5B, "05/24/00", 1, 0);
  refuse.cdbByte = 2;
  refuse.cdbValue = 1;
  rec.Faults({refuse});
  bool done = false, success = true;
  e.OnFinalizeDone = [&](void*, bool s) {
    done = true;
    success = s;
  };
  ASSERT_TRUE(e.Finalize());
  rec.Scheduler().WaitUntil([&] { return done; });
  EXPECT_FALSE(success);
  QStringList lines = e.Finalise().Report();
  for (QString& l : lines) l = l.section("]: ", 1);
  EXPECT_EQ(lines, (QStringList{
                       "finalisation started", "Flushing device cache", "Flush device cache - Completed with success",
                       "Closing track",
                       "Close track - Completed with warning \"Code 05 24 00 [Illegal request, Invalid field in CDB]\"",
                       "Closing session", "Close session - Completed with success", "Finalisation complete"}));
}

}  // namespace

// Each polled step ends by itself at its limit while the drive keeps answering that
// the operation runs, with a progress field that stays at 0 or with none: a flush,
// close or erase ten minutes after the drive's last advance (the flush's own time-out
// of 15 s for an answer that is not its own), a format at its time-out (aborted).
TEST(LongOps, EveryPolledStepEndsAtItsLimitWhateverTheDriveAnswers) {
  struct Case {
    const char* operation;
    const char* busy;
    int64_t limitMs;
  };
  const Case cases[] = {
      {"sync", "02/04/07", 600000},   {"sync", "02/04/08", 600000},   {"sync", "02/04/04", 15000},
      {"close", "02/04/04", 600000},  {"close", "02/04/07", 600000},  {"close", "02/04/08", 600000},
      {"blank", "02/04/04", 600000},  {"blank", "02/04/07", 600000},  {"blank", "02/04/08", 600000},
      {"format", "02/04/04", 300000}, {"format", "02/04/07", 300000}, {"format", "02/04/08", 300000},
  };
  for (const Case& c : cases) {
    for (bool progressField : {true, false}) {
      SCOPED_TRACE(std::string(c.operation) + " " + c.busy + (progressField ? " progress 0" : " no progress"));
      const std::string kind = c.operation;
      // Without a progress field the limit grows with a learned duration: none is known.
      fenwix::platform::Registry learned(fenwix::platform::HKEY_CURRENT_USER);
      for (const char* op : {"Flush device cache", "Close track", "Erase media", "Media formatting"})
        learned.DeleteKey(QStringLiteral("Software\\Qel\\") + op);
      Recorder rec(kind == "blank" ? "cd-rw" : kind == "format" ? "bd-re" : "dvd+r");
      TWriteEngine e(&rec.Drive());
      if (kind == "close" || kind == "blank") {
        ASSERT_TRUE(fenwix::test::WriteFirstSession(rec, e, 32, 5, true));
      }
      vrec::FaultRule rule = LongOperation(kind, -1, c.busy);
      rule.sense.sksv = progressField;
      rec.Faults({rule});
      const int64_t start = rec.Clock().NowMs();
      bool success = true;
      if (kind == "sync") {
        TSynchronizeCache op(&rec.Drive());
        op.Synchronous = true;
        ASSERT_TRUE(op.StartSync());
        success = op.Success();
      } else if (kind == "close") {
        TCloseTrack op(&rec.Drive());
        op.Synchronous = true;
        ASSERT_TRUE(op.StartCloseTrack(e.Profile()));
        success = op.Success();
      } else if (kind == "blank") {
        TBlankMedia op(&rec.Drive());
        op.QuickOp = true;
        op.Synchronous = true;
        ASSERT_TRUE(op.StartBlank());
        success = op.Success();
      } else {
        e.FreeSpace(false);
        int done = 0;
        e.OnFormatDone = [&](void*, bool ok) {
          ++done;
          success = ok;
        };
        e.Format();
        EXPECT_EQ(done, 1);
      }
      const int64_t took = rec.Clock().NowMs() - start;
      EXPECT_FALSE(success);
      EXPECT_GE(took, c.limitMs);
      EXPECT_LT(took, c.limitMs + 10000);
    }
  }
}
