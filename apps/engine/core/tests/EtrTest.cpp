/*
 * Checks the time estimate of a long write and the text form of byte sizes without waiting in real
 * time. The fixture puts a virtual clock in place and answers the estimator's position callback; a
 * typical test sets the limits, starts, moves the clock, polls, then reads the result.
 */
#include "apps/engine/core/Etr.h"

#include <gtest/gtest.h>

#include "platform/clock/Clock.h"

namespace {

using fenwix::platform::ScopedClock;
using fenwix::platform::VirtualClock;

constexpr int64_t kMinute = 60'000;

struct EtrFixture : ::testing::Test {
  VirtualClock clock;
  ScopedClock scoped{clock};
  TEtr etr;
  int32_t polled = 0;
  EtrFixture() {
    etr.SetMin(0);
    etr.SetMax(1000);
    etr.OnPoll = [this](TEtr*, int32_t& position) { position = polled; };
  }
  // The poll timer fires after ms with the writer at position.
  void PollAt(int64_t ms, int32_t position) {
    // ms is added to the time already passed, and polled has to be set before Poll because the
    // callback reads it there.
    clock.Advance(ms);
    polled = position;
    etr.Poll();
  }
};

TEST_F(EtrFixture, NoEstimateDuringTheFirstTwentySeconds) {
  etr.Start();
  PollAt(19'000, 300);
  EXPECT_EQ(etr.Position(), 0);  // not asked yet
  EXPECT_EQ(etr.EstimatedTimeRemaining(), -1);
  EXPECT_EQ(etr.CoarseETRAsString(), "");
  EXPECT_EQ(etr.FineETRAsString("hh:mm:ss"), "");
  // 19 s and 1 s make exactly 20 s, so the limit itself already gives an estimate.
  PollAt(1'000, 300);
  EXPECT_EQ(etr.Position(), 300);
  EXPECT_GE(etr.EstimatedTimeRemaining(), 0);
}

TEST_F(EtrFixture, HalfwayAtTenMinutes) {
  etr.Start();
  PollAt(10 * kMinute, 500);
  EXPECT_EQ(etr.EstimatedTimeRemaining(), 10 * kMinute);
  EXPECT_EQ(etr.CoarseETRAsString(), "11 minutes");
  EXPECT_EQ(etr.FineETRAsString("hh:mm:ss"), "00:10:00");
  EXPECT_FLOAT_EQ(etr.Percentage(), 50.0f);
  etr.Stop();
  EXPECT_EQ(etr.CompletionTime(), 10 * kMinute);
  EXPECT_EQ(etr.ElapsedTime(), 10 * kMinute);
}

// The expected texts use multiples of five seconds but never less than 5, then whole minutes plus
// one (3 minutes give "4 minutes"), then hours rounded down.
TEST_F(EtrFixture, CoarseTexts) {
  const struct {
    int64_t remainingMs;
    const char* text;
  } cases[] = {{42'000, "40 seconds"},   {4'000, "5 seconds"},       {5'000, "5 seconds"},
               {66'000, "65 seconds"},   {67'000, "2 minutes"},      {3 * kMinute, "4 minutes"},
               {90 * kMinute, "1 hour"}, {150 * kMinute, "2 hours"}, {0, "5 seconds"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remainingMs);
    TEtr e;
    e.SetMax(1000);
    e.OnPoll = [](TEtr*, int32_t& position) { position = 500; };
    e.Start();
    // Half done after T: T remains.
    const int64_t t = std::max<int64_t>(c.remainingMs, 20'000);
    clock.Advance(t);
    e.Poll();
    // Without a new poll the estimate still counts down: for 4'000, half done at 20 s leaves 20 s,
    // and 16 s later 4 s remain.
    clock.Advance(t - c.remainingMs);
    EXPECT_EQ(e.EstimatedTimeRemaining(), c.remainingMs);
    EXPECT_EQ(e.CoarseETRAsString(), c.text);
  }
}

TEST_F(EtrFixture, RatesAgainstTheMediumsOneX) {
  etr.SetDVDRatePerSecond();
  etr.SetMax(1'000'000);
  etr.Start();
  PollAt(20'000, 13'520);
  EXPECT_DOUBLE_EQ(etr.Rate(), 1.0);
  PollAt(10'000, 13'520 + 6'760);
  EXPECT_DOUBLE_EQ(etr.InstantRate(), 1.0);
  // The instant rate covers the last interval alone: 13'520 in 10 s is twice the 676 a second of
  // 1.0, while the average since Start would be 1.25.
  PollAt(10'000, 13'520 + 6'760 + 13'520);
  EXPECT_DOUBLE_EQ(etr.InstantRate(), 2.0);
}

TEST_F(EtrFixture, MinAndMaxFixedWhileStarted) {
  int displays = 0;
  etr.OnDisplay = [&](TEtr*) { ++displays; };
  etr.Start();
  EXPECT_EQ(displays, 1);
  etr.SetMax(5);
  EXPECT_EQ(etr.Max(), 1000);
  EXPECT_EQ(etr.CompletionTime(), -1);
  etr.Stop();
  EXPECT_EQ(displays, 2);
  TEtr idle;
  idle.Start();  // no OnPoll: stays stopped
  EXPECT_FALSE(idle.Started());
}

// Units step at 1024, so 1000 Mb. is not yet Gb., and Tb. is the last one: 2^51 bytes stay 2048
// Tb.
TEST(SizeToText, Units) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "0    b."},
               {1023, "1023 b."},
               {1024, "1 Kb."},
               {1536, "1.5 Kb."},
               {1'048'576'000, "1000 Mb."},
               {1'048'576, "1 Mb."},
               {int64_t{5} << 30, "5 Gb."},
               {2 * (int64_t{1} << 50), "2048 Tb."},
               {123'456'789, "118 Mb."}};
  for (const auto& c : cases) EXPECT_EQ(SizeToText(c.bytes), c.text) << c.bytes;
}

}  // namespace
