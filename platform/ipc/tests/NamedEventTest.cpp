/*
 * Tests events within one process and between two. The child roles run in processes of their own,
 * open an event by name and answer through their exit code, so a test keeps its handle open while
 * the child works. The parameterised tests run once on unnamed and once on named events. Zero
 * time-outs probe the state without blocking, but a successful probe of an auto-reset event also
 * uses up its signal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/ipc/NamedEvent.h"
#include "platform/ipc/tests/IpcTestSupport.h"
#include "tests/support/ChildProcess.h"

using namespace fenwix::platform;
using fenwix::platform::test::ExitCodeOf;
using fenwix::platform::test::kLongWait;
using fenwix::test::StartChild;

// args: event name. Sets an existing event (10 when there is none).
FENWIX_CHILD_ROLE(set_event) {
  auto e = NamedEvent::Open(QString::fromStdString(args.at(0)));
  if (!e) return 10;
  return e->Set() ? 0 : 11;
}

// args: event name, time-out. Reports the wait (0 signalled, 1 time-out).
FENWIX_CHILD_ROLE(wait_event) {
  auto e = NamedEvent::Open(QString::fromStdString(args.at(0)));
  if (!e) return 10;
  return ExitCodeOf(e->Wait(static_cast<uint32_t>(std::stoul(args.at(1)))));
}

// Local (unnamed) and named events behave alike in one process.
class EventKinds : public ::testing::TestWithParam<const char*> {};

// Two waits in a row tell the kinds apart: the second succeeds on a manual event and times out on
// an auto-reset one.
TEST_P(EventKinds, ManualStaysSignalledUntilResetAndAutoResetsOnWait) {
  const QString name = GetParam();
  // An empty parameter keeps the name empty and so the event unnamed; with "ev" the names are
  // "ev_manual" and, below, "ev_auto".
  auto manual = NamedEvent::Create(name.isEmpty() ? "" : name + "_manual", true, true);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(manual->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(manual->Wait(0), WaitResult::Signaled);
  manual->Reset();
  EXPECT_EQ(manual->Wait(0), WaitResult::Timeout);

  auto automatic = NamedEvent::Create(name.isEmpty() ? "" : name + "_auto", false, false);
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(automatic->Wait(0), WaitResult::Timeout);
  automatic->Set();
  automatic->Set();  // does not count up
  EXPECT_EQ(automatic->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(automatic->Wait(0), WaitResult::Timeout);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(automatic->Wait(30), WaitResult::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_P(EventKinds, AutoResetReleasesOneWaiterPerSetAndManualReleasesAll) {
  const QString name = GetParam();
  auto automatic = NamedEvent::Create(name.isEmpty() ? "" : name + "_auto1", false, false);
  auto done = NamedEvent::Create("", false, false);
  std::atomic<int> woken{0};
  std::vector<std::future<WaitResult>> waiters;
  waiters.reserve(3);
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(std::async(std::launch::async, [&] {
      const WaitResult r = automatic->Wait(kLongWait);
      // Counted before done is set, so the test sees the new count as soon as its wait on done
      // returns.
      ++woken;
      done->Set();
      return r;
    }));
  }
  // Each round waits for the woken thread before the next Set; two Sets without a wait between
  // them could merge into one signal and leave a waiter blocked.
  for (int i = 1; i <= 3; ++i) {
    automatic->Set();
    ASSERT_EQ(done->Wait(kLongWait), WaitResult::Signaled);
    EXPECT_EQ(woken.load(), i);
  }
  for (auto& w : waiters) EXPECT_EQ(w.get(), WaitResult::Signaled);
  EXPECT_EQ(automatic->Wait(0), WaitResult::Timeout);

  auto manual = NamedEvent::Create(name.isEmpty() ? "" : name + "_manual1", true, false);
  std::vector<std::future<WaitResult>> all;
  all.reserve(3);
  // A thread may reach its wait before or after the Set; the manual event stays signalled, so both
  // ways succeed.
  for (int i = 0; i < 3; ++i) all.push_back(std::async(std::launch::async, [&] { return manual->Wait(kLongWait); }));
  manual->Set();
  for (auto& w : all) EXPECT_EQ(w.get(), WaitResult::Signaled);
}

INSTANTIATE_TEST_SUITE_P(LocalAndNamed, EventKinds, ::testing::Values("", "ev"));

TEST(NamedEvent, ExistingEventKeepsItsKindAndStateAndGoesWithItsLastHandle) {
  EXPECT_EQ(NamedEvent::Open("ev2"), nullptr);
  bool exists = true;
  auto a = NamedEvent::Create("ev2", false, true, &exists);
  EXPECT_FALSE(exists);
  auto b = NamedEvent::Create("ev2", true, false, &exists);
  EXPECT_TRUE(exists);
  EXPECT_EQ(b->Wait(0), WaitResult::Signaled);  // the first handle's initial state
  EXPECT_EQ(a->Wait(0), WaitResult::Timeout);   // and its auto reset
  // Leaves the event signalled, so that the time-out of c shows the state went with the last
  // handle.
  b->Set();
  a.reset();
  b.reset();
  auto c = NamedEvent::Create("ev2", false, false, &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(c->Wait(0), WaitResult::Timeout);  // a new event in its own initial state
}

TEST(NamedEvent, SetInOneProcessWakesAWaiterInAnother) {
  auto ev = NamedEvent::Create("ev3", false, false);
  auto child = StartChild("wait_event", {"ev3", std::to_string(kLongWait)});
  // The child may not be waiting yet; the signal is kept until its wait takes it.
  ev->Set();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(ev->Wait(0), WaitResult::Timeout);  // the child's wait reset it

  auto manual = NamedEvent::Create("ev4", true, false);
  auto waiter = std::async(std::launch::async, [&] { return manual->Wait(kLongWait); });
  EXPECT_EQ(StartChild("set_event", {"ev4"}).Wait(), 0);
  EXPECT_EQ(waiter.get(), WaitResult::Signaled);
  EXPECT_EQ(manual->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(StartChild("wait_event", {"ev4", "0"}).Wait(), 0);

  EXPECT_EQ(StartChild("set_event", {"no_such_event"}).Wait(), 10);
  // The event still exists through ev but its signal is spent, so the child opens it and times
  // out, giving 1 rather than 10.
  EXPECT_EQ(StartChild("wait_event", {"ev3", "30"}).Wait(), 1);
}
