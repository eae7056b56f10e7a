// What a killed writer of a drive's state leaves: its "state.json.tmpPID" goes with the
// next write of any process; a running writer's file stays.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/vrec/StateFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(StateFiles, AKilledWritersTemporaryFileIsRemovedByTheNextWrite) {
  const fs::path dir = fenwix::test::MakeTempDir("state");
  const std::string state = (dir / "state.json").string();
  const std::string dead = state + ".tmp" + std::to_string(EndedProcess());
  const std::string alive = state + ".tmp" + std::to_string(::getppid());
  const std::string other = (dir / "state.json.tmp-notes").string();
  for (const std::string& f : {dead, alive, other}) fenwix::test::WriteFile(f, "{}");
  fenwix::platform::vrec::WriteFileAtomically(state, "{\"medium\": \"\"}");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(fenwix::test::ReadFile(state), "{\"medium\": \"\"}");
  EXPECT_FALSE(fs::exists(state + ".tmp" + std::to_string(::getpid())));
}

}  // namespace
