/*
 * Tests that a mutex is owned by a thread, counts its owner's waits, and is shared by name across
 * processes while a handle to it is open. Child roles act as the other process and report through
 * exit codes; hold_mutex is steered by two events that the test must create before it starts the
 * child, since the role only opens them. The last test uses a place file, and ordinary files as
 * signals. Each test has mutex names of its own, so none meets another's state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/ipc/NamedEvent.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/tests/IpcTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

using namespace fenwix::platform;
using fenwix::platform::test::ExitCodeOf;
using fenwix::platform::test::kLongWait;
using fenwix::test::StartChild;

namespace {

// Runs f on a thread of its own and answers its result.
template <typename F>
auto OnOtherThread(F f) {
  // launch::async forces a new thread; in a deferred run f would execute on the caller's thread,
  // which may own the mutex and would then simply recurse.
  return std::async(std::launch::async, f).get();
}

}  // namespace

// args: mutex name, "release" or "hang". Takes the mutex, sets "<name>_held", then
// either releases it when "<name>_go" is set or holds it until killed.
FENWIX_CHILD_ROLE(hold_mutex) {
  const QString name = QString::fromStdString(args.at(0));
  auto mutex = NamedMutex::Create(name);
  auto held = NamedEvent::Open(name + "_held");
  auto go = NamedEvent::Open(name + "_go");
  if (!mutex || !held || !go) return 10;
  if (mutex->Wait(0) != WaitResult::Signaled) return 11;
  held->Set();
  // In "hang" mode the test leaves go unset, so this wait ends with the kill.
  if (args.at(1) == "hang") go->Wait(INFINITE);
  if (go->Wait(kLongWait) != WaitResult::Signaled) return 12;
  return mutex->Release() ? 0 : 13;
}

// args: mutex name. Reports a single try (0 taken, 1 busy, 2 abandoned).
FENWIX_CHILD_ROLE(try_mutex) {
  auto mutex = NamedMutex::Create(QString::fromStdString(args.at(0)));
  return mutex ? ExitCodeOf(mutex->Wait(0)) : 10;
}

// args: mutex name. 0 when no process has it, 1 when it exists.
FENWIX_CHILD_ROLE(mutex_exists) { return NamedMutex::Open(QString::fromStdString(args.at(0))) ? 1 : 0; }

TEST(NamedMutex, CreateTellsWhetherItExistedAndOpenFindsOnlyLiveMutexes) {
  EXPECT_EQ(NamedMutex::Create(""), nullptr);
  EXPECT_EQ(NamedMutex::Open("m1"), nullptr);
  // Preset to the opposite of what is expected, so the check shows that Create wrote it.
  bool exists = true;
  auto a = NamedMutex::Create("m1", false, &exists);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(exists);
  auto b = NamedMutex::Create("m1", false, &exists);
  EXPECT_TRUE(exists);
  // This handle is a temporary closed at the end of the statement, so a and b alone keep the mutex
  // alive.
  EXPECT_NE(NamedMutex::Open("m1"), nullptr);
  EXPECT_EQ(StartChild("mutex_exists", {"m1"}).Wait(), 1);
  a.reset();
  b.reset();
  EXPECT_EQ(NamedMutex::Open("m1"), nullptr);
  EXPECT_EQ(StartChild("mutex_exists", {"m1"}).Wait(), 0);
  auto c = NamedMutex::Create("m1", false, &exists);
  EXPECT_FALSE(exists);
}

TEST(NamedMutex, OwnerRecursesAndOtherThreadsOfTheProcessWait) {
  auto m = NamedMutex::Create("m2");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->Release());  // not owned
  EXPECT_EQ(m->Wait(0), WaitResult::Signaled);
  // The second wait raises the owner's count to 2, so two releases are needed before try_mutex
  // changes from 1 to 0.
  EXPECT_EQ(m->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(OnOtherThread([&] { return m->Wait(0); }), WaitResult::Timeout);
  EXPECT_EQ(OnOtherThread([&] { return m->Wait(30); }), WaitResult::Timeout);
  EXPECT_FALSE(OnOtherThread([&] { return m->Release(); }));  // a non-owner cannot release
  EXPECT_EQ(StartChild("try_mutex", {"m2"}).Wait(), 1);
  ASSERT_TRUE(m->Release());
  EXPECT_EQ(OnOtherThread([&] { return m->Wait(0); }), WaitResult::Timeout);  // one count left
  ASSERT_TRUE(m->Release());
  EXPECT_FALSE(m->Release());
  EXPECT_EQ(StartChild("try_mutex", {"m2"}).Wait(), 0);
}

TEST(NamedMutex, WaitingThreadGetsTheMutexOnRelease) {
  auto m = NamedMutex::Create("m3");
  ASSERT_EQ(m->Wait(0), WaitResult::Signaled);
  std::promise<void> started;
  auto waiter = std::async(std::launch::async, [&] {
    started.set_value();
    const WaitResult r = m->Wait(kLongWait);
    // Released on this thread because it is the owner; the test's own thread could not do it.
    const bool released = m->Release();
    return std::make_pair(r, released);
  });
  started.get_future().wait();
  // The waiter has started but may not be blocked yet; it gets Signaled in either case.
  ASSERT_TRUE(m->Release());
  const auto [result, released] = waiter.get();
  EXPECT_EQ(result, WaitResult::Signaled);
  EXPECT_TRUE(released);
}

TEST(NamedMutex, ThreadThatEndsOwningTheMutexAbandonsIt) {
  auto m = NamedMutex::Create("m4");
  std::thread([&] { EXPECT_EQ(m->Wait(0), WaitResult::Signaled); }).join();
  // Abandoned still hands over the mutex, so it is released like any other.
  EXPECT_EQ(m->Wait(0), WaitResult::Abandoned);
  ASSERT_TRUE(m->Release());
  EXPECT_EQ(m->Wait(0), WaitResult::Signaled);  // a proper release leaves no mark
  ASSERT_TRUE(m->Release());
}

TEST(NamedMutex, InitialOwnerOnlyWhenCreated) {
  // Created as owned, without a Wait, so the single Release below frees it.
  auto m = NamedMutex::Create("m5", true);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(StartChild("try_mutex", {"m5"}).Wait(), 1);
  const auto [exists, result] = OnOtherThread([] {
    bool e = false;
    // The flag is ignored for a mutex that exists: were it heeded, this thread would own the mutex
    // and the wait would succeed.
    auto again = NamedMutex::Create("m5", true, &e);
    return std::make_pair(e, again->Wait(0));
  });
  EXPECT_TRUE(exists);
  EXPECT_EQ(result, WaitResult::Timeout);
  ASSERT_TRUE(m->Release());
  EXPECT_EQ(StartChild("try_mutex", {"m5"}).Wait(), 0);
}

TEST(NamedMutex, ClosingTheLastHandleReleases) {
  auto first = NamedMutex::Create("m6");
  auto second = NamedMutex::Create("m6");
  ASSERT_EQ(first->Wait(0), WaitResult::Signaled);
  first.reset();  // ownership belongs to the thread, not the handle
  EXPECT_EQ(StartChild("try_mutex", {"m6"}).Wait(), 1);
  EXPECT_EQ(OnOtherThread([&] { return second->Wait(0); }), WaitResult::Timeout);
  // With no handle left in this process the thread's ownership ends too, though Release was not
  // called.
  second.reset();
  EXPECT_EQ(StartChild("try_mutex", {"m6"}).Wait(), 0);
}

TEST(NamedMutex, HolderInOtherProcessMakesUsWaitUntilItReleases) {
  auto held = NamedEvent::Create("m7_held", true, false);
  auto go = NamedEvent::Create("m7_go", true, false);
  auto child = StartChild("hold_mutex", {"m7", "release"});
  ASSERT_EQ(held->Wait(kLongWait), WaitResult::Signaled);
  bool exists = false;
  auto m = NamedMutex::Create("m7", false, &exists);
  EXPECT_TRUE(exists);
  EXPECT_EQ(m->Wait(0), WaitResult::Timeout);
  EXPECT_EQ(m->Wait(40), WaitResult::Timeout);
  go->Set();
  EXPECT_EQ(m->Wait(kLongWait), WaitResult::Signaled);
  // Exit code 0 also tells that the child's own Release succeeded; a failed one gives 13.
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(m->Release());
}

TEST(NamedMutex, KilledHolderLeavesTheMutexAbandoned) {
  auto held = NamedEvent::Create("m8_held", true, false);
  auto go = NamedEvent::Create("m8_go", true, false);
  // Held open here so that the mutex outlives the child; without this handle it would vanish with
  // it, as with "m9" below.
  auto m = NamedMutex::Create("m8");
  auto child = StartChild("hold_mutex", {"m8", "hang"});
  ASSERT_EQ(held->Wait(kLongWait), WaitResult::Signaled);
  EXPECT_EQ(m->Wait(0), WaitResult::Timeout);
  // A waiter that is blocked when the holder dies gets the mutex.
  auto waiter = std::async(std::launch::async, [&] {
    const WaitResult r = m->Wait(kLongWait);
    return std::make_pair(r, m->Release());
  });
  child.Kill();
  const auto [result, released] = waiter.get();
  EXPECT_EQ(result, WaitResult::Abandoned);
  EXPECT_TRUE(released);
  // The waiter's release clears the mark: try_mutex answers 0, not 2 for abandoned.
  EXPECT_EQ(StartChild("try_mutex", {"m8"}).Wait(), 0);
}

TEST(NamedMutex, MutexOfAKilledProcessIsGoneWithIt) {
  auto held = NamedEvent::Create("m9_held", true, false);
  auto go = NamedEvent::Create("m9_go", true, false);
  auto child = StartChild("hold_mutex", {"m9", "hang"});
  ASSERT_EQ(held->Wait(kLongWait), WaitResult::Signaled);
  EXPECT_NE(NamedMutex::Open("m9"), nullptr);
  child.Kill();
  // The name must be free as soon as Kill returns, as nothing waits in between.
  EXPECT_EQ(NamedMutex::Open("m9"), nullptr);
  bool exists = true;
  auto m = NamedMutex::Create("m9", false, &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(m->Wait(0), WaitResult::Signaled);  // a new mutex, not an abandoned one
  EXPECT_TRUE(m->Release());
}

namespace {

// Creates the file when it is missing, so either side may come first. O_CLOEXEC closes the
// descriptor in programs started later, which would otherwise inherit it.
UniqueFd OpenPlace(const std::string& file) {
  return UniqueFd(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
}

// A runtime folder of its own, as another user or a run with another XDG_RUNTIME_DIR has.
void UseOwnRuntimeFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

// Polls for up to 2000 rounds of 10 ms, about 20 seconds, and lets a last look decide.
bool WaitForFile(const std::string& file) {
  for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(file);
}

}  // namespace

// args: mutex name, place file, runtime folder, then either "try" (reports a single
// try) or the files "held" (written once it holds the mutex) and "go" (release then).
FENWIX_CHILD_ROLE(placed_mutex) {
  // Done before the mutex is created, as a later change could come after the folder was looked up.
  UseOwnRuntimeFolder(args.at(2));
  auto mutex = NamedMutex::Create(QString::fromStdString(args.at(0)), OpenPlace(args.at(1)));
  if (!mutex) return 10;
  // A "try" child gets four arguments, so it must return before args.at(4) is read.
  if (args.at(3) == "try") return ExitCodeOf(mutex->Wait(0));
  if (mutex->Wait(0) != WaitResult::Signaled) return 11;
  fenwix::test::WriteFile(args.at(3), "held");
  if (!WaitForFile(args.at(4))) return 12;
  return mutex->Release() ? 0 : 13;
}

TEST(NamedMutex, APlaceHoldsTheMutexAcrossRuntimeFolders) {
  const auto dir = fenwix::test::MakeTempDir("place");
  const std::string place = (dir / "device").string(), held = (dir / "held").string(), go = (dir / "go").string();
  auto child = StartChild("placed_mutex", {"m10", place, (dir / "run").string(), held, go});
  ASSERT_TRUE(WaitForFile(held));
  // This process keeps its own runtime folder while the child uses "run"; the place file is what
  // the two have in common.
  auto m = NamedMutex::Create("m10", OpenPlace(place));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Wait(0), WaitResult::Timeout);
  EXPECT_EQ(m->Wait(40), WaitResult::Timeout);
  fenwix::test::WriteFile(go, "go");
  EXPECT_EQ(m->Wait(kLongWait), WaitResult::Signaled);
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(StartChild("placed_mutex", {"m10", place, (dir / "run").string(), "try"}).Wait(), 1);
  EXPECT_TRUE(m->Release());
  // A thread that ends owning it frees the place as well.
  std::thread([&] { EXPECT_EQ(m->Wait(0), WaitResult::Signaled); }).join();
  EXPECT_EQ(StartChild("placed_mutex", {"m10", place, (dir / "run").string(), "try"}).Wait(), 0);
  // An empty descriptor is refused instead of giving a mutex without a place.
  EXPECT_EQ(NamedMutex::Create("m11", UniqueFd()), nullptr);
}
