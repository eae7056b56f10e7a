#include "platform/ipc/SharedUse.h"

#include <gtest/gtest.h>

#include "platform/ipc/NamedEvent.h"
#include "platform/ipc/tests/IpcTestSupport.h"
#include "tests/support/ChildProcess.h"

using namespace fenwix::platform;
using fenwix::platform::test::kLongWait;
using fenwix::test::StartChild;

// args: resource name. Joins, sets "<name>_held" and keeps its use until killed.
FENWIX_CHILD_ROLE(use_shared) {
  const QString name = QString::fromStdString(args.at(0));
  auto use = SharedUse::Join(name, kLongWait);
  auto held = NamedEvent::Open(name + "_held");
  auto never = NamedEvent::Create(name + "_never", true, false);
  if (!use || !held || !never) return 10;
  held->Set();
  never->Wait(INFINITE);
  return 0;
}

// args: resource name. 0 when it joined and found itself alone, 1 when others use it,
// 2 when it could not join at once.
FENWIX_CHILD_ROLE(try_alone) {
  auto use = SharedUse::Join(QString::fromStdString(args.at(0)), 0);
  if (!use) return 2;
  return use->TryAlone() ? 0 : 1;
}

TEST(SharedUse, AloneOnlyWithoutOtherUsersAndNobodyJoinsMeanwhile) {
  EXPECT_EQ(SharedUse::Join("", 0), nullptr);
  auto a = SharedUse::Join("su1", 0);
  auto b = SharedUse::Join("su1", 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(a->TryAlone());
  // The refused try leaves a counted as a user.
  EXPECT_FALSE(b->TryAlone());
  EXPECT_FALSE(a->TryAlone());
  EXPECT_EQ(StartChild("try_alone", {"su1"}).Wait(), 1);
  b.reset();
  {
    auto alone = a->TryAlone();
    ASSERT_TRUE(alone);
    EXPECT_EQ(SharedUse::Join("su1", 0), nullptr);
    EXPECT_EQ(StartChild("try_alone", {"su1"}).Wait(), 2);
  }
  // Shared again: others join, and a counts among the users.
  auto c = SharedUse::Join("su1", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->TryAlone());
  c.reset();
  EXPECT_TRUE(a->TryAlone());
  a.reset();
  EXPECT_EQ(StartChild("try_alone", {"su1"}).Wait(), 0);
}

TEST(SharedUse, AUserInAnotherProcessCountsUntilItDies) {
  auto held = NamedEvent::Create("su2_held", true, false);
  auto use = SharedUse::Join("su2", 0);
  ASSERT_NE(use, nullptr);
  auto child = StartChild("use_shared", {"su2"});
  ASSERT_EQ(held->Wait(kLongWait), WaitResult::Signaled);
  EXPECT_FALSE(use->TryAlone());
  child.Kill();
  EXPECT_TRUE(use->TryAlone());
}
