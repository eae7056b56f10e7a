#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

FENWIX_CHILD_ROLE(echo_home) {
  // The child sees the same private folders as its parent.
  const char* home = std::getenv("FENWIX_HOME");
  if (!home || args.size() != 1 || args[0] != home) return 3;
  fenwix::test::WriteFile(std::filesystem::path(home) / "from-child", "hello");
  return 7;
}

FENWIX_CHILD_ROLE(hang) {
  for (;;) pause();
}

TEST(ChildProcess, ChildSharesTheScratchEnvironment) {
  const char* home = std::getenv("FENWIX_HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(std::string(home).starts_with(fenwix::test::ScratchDir().string()));
  auto child = fenwix::test::StartChild("echo_home", {home});
  EXPECT_EQ(child.Wait(), 7);
  EXPECT_EQ(fenwix::test::ReadFile(std::filesystem::path(home) / "from-child"), "hello");
}

TEST(ChildProcess, KilledChildReportsTheSignal) {
  auto child = fenwix::test::StartChild("hang");
  child.Kill();
  EXPECT_EQ(child.Wait(), -1);  // already reaped
}
