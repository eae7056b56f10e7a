// A runtime folder that is not ours: refused, and the refusal names the folder and
// what to do, so that a program can show the cause instead of a "busy" drive.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ipc/RuntimeFolder.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::platform::RuntimeFolderProblem;
using fenwix::platform::RuntimeFolderProblemFor;

TEST(RuntimeFolder, ASquattedFolderIsNamedAsTheCause) {
  EXPECT_EQ(RuntimeFolderProblem(), "") << "the test's own runtime folder is private";
  const fs::path tmp = fenwix::test::MakeTempDir("tmp");
  const fs::path own = tmp / ("fenwix-" + std::to_string(::geteuid()));

  // Nothing there yet: made private, no problem; XDG_RUNTIME_DIR unset or not private.
  EXPECT_EQ(RuntimeFolderProblemFor(nullptr, tmp), "");
  const fs::path open = fenwix::test::MakeTempDir("open");
  ::chmod(open.c_str(), 0777);
  EXPECT_EQ(RuntimeFolderProblemFor(open.c_str(), tmp), "");

  // Someone else's folder (here: one open to others) in its place.
  ::chmod(own.c_str(), 0777);
  const std::string problem = RuntimeFolderProblemFor(nullptr, tmp);
  EXPECT_NE(problem.find("\"" + own.string() + "\" is not a folder of this user closed to others"), std::string::npos)
      << problem;
  EXPECT_NE(problem.find("set XDG_RUNTIME_DIR to a private folder of yours"), std::string::npos) << problem;
  if (::geteuid() == 0) {
    ::chmod(own.c_str(), 0700);
    ASSERT_EQ(0, ::chown(own.c_str(), 65534, 65534));
    EXPECT_NE(RuntimeFolderProblemFor(nullptr, tmp).find(own.string()), std::string::npos);
  }
  // A private XDG_RUNTIME_DIR is the way out.
  const fs::path xdg = fenwix::test::MakeTempDir("xdg");
  ::chmod(xdg.c_str(), 0700);
  EXPECT_EQ(RuntimeFolderProblemFor(xdg.c_str(), tmp), "");
  // A squatted folder further in is named too.
  fs::create_directory(xdg / "fenwix");
  ::chmod((xdg / "fenwix").c_str(), 0755);
  EXPECT_NE(RuntimeFolderProblemFor(xdg.c_str(), tmp).find("\"" + (xdg / "fenwix").string() + "\""), std::string::npos);
}

}  // namespace
